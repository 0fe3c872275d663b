#include "platform/posix/PosixSerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/SerialDevice.h"

namespace atsms {

namespace {

bool BaudConstant(int rate, speed_t& out) {
    struct Entry {
        int rate;
        speed_t code;
    };
    static constexpr Entry kRates[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Entry& e : kRates) {
        if (e.rate == rate) {
            out = e.code;
            return true;
        }
    }
    return false;
}

// Applies the line settings to a termios record; false when the OS cannot set them.
bool ApplySettings(termios& tio, const SerialSettings& s) {
    speed_t speed;
    if (!BaudConstant(s.baudRate, speed)) {
        return false;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS | CMSPAR);
    tio.c_cflag |= CLOCAL | CREAD;
    switch (s.dataBits & 0xFF) {
        case 5:
            tio.c_cflag |= CS5;
            break;
        case 6:
            tio.c_cflag |= CS6;
            break;
        case 7:
            tio.c_cflag |= CS7;
            break;
        case 8:
            tio.c_cflag |= CS8;
            break;
        default:
            return false;
    }
    switch (s.stopBits & 0xFF) {
        case 0:
            break;
        case 1:
            // One and a half stop bits exist only with five data bits, where the UART
            // gives them for the two-stop-bit setting.
            if ((s.dataBits & 0xFF) != 5) {
                return false;
            }
            tio.c_cflag |= CSTOPB;
            break;
        case 2:
            tio.c_cflag |= CSTOPB;
            break;
        default:
            return false;
    }
    switch (s.parity & 0xFF) {
        case 0:
            break;
        case 1:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            tio.c_cflag |= PARENB;
            break;
        case 3:
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 4:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return false;
    }
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    if (s.parity > 0) {
        tio.c_iflag |= INPCK;
    }
    // Reads return at once with whatever is queued.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return true;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// A non-blocking call found nothing to do. EAGAIN and EWOULDBLOCK are one value on Linux and
// two on some other systems.
bool WouldBlock(int error) {
#if EAGAIN == EWOULDBLOCK
    return error == EAGAIN;
#else
    return error == EAGAIN || error == EWOULDBLOCK;
#endif
}

}  // namespace

std::string PosixDevicePath(const std::string& portName) {
    if (!portName.empty() && portName[0] == '/') {
        return portName;
    }
    if (portName.size() > 3 && (portName[0] == 'C' || portName[0] == 'c') &&
        (portName[1] == 'O' || portName[1] == 'o') && (portName[2] == 'M' || portName[2] == 'm')) {
        char* end = nullptr;
        const long n = std::strtol(portName.c_str() + 3, &end, 10);
        if (end != nullptr && *end == '\0' && n >= 1) {
            return "/dev/ttyS" + std::to_string(n - 1);
        }
    }
    return "/dev/" + portName;
}

std::shared_ptr<ISerialDevice> MakeSystemSerialDevice() {
    return std::make_shared<PosixSerialDevice>();
}

PosixSerialDevice::~PosixSerialDevice() {
    Close();
}

bool PosixSerialDevice::IsOpen() const {
    return m_fd.load() != -1;
}

PortError PosixSerialDevice::Open(const SerialSettings& settings) {
    // Reopening keeps nothing half-open: the old descriptor is released first.
    Close();
    std::unique_lock<std::shared_mutex> lock(m_lifetime);
    return OpenLocked(settings);
}

PortError PosixSerialDevice::OpenLocked(const SerialSettings& settings) {
    const std::string path = PosixDevicePath(settings.portName);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return PORT_ERR_OPEN;
    }
    // TIOCEXCL refuses other users' opens; root passes it, so the lock refuses those.
    (void)::ioctl(fd, TIOCEXCL);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return PORT_ERR_OPEN;
    }
    m_fd = fd;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ReleaseLocked();
        return PORT_ERR_COMM_STATE;
    }
    if (!ApplySettings(tio, settings) || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ReleaseLocked();
        return PORT_ERR_COMM_STATE;
    }
    // Raise DTR and RTS; a pseudo-terminal has no modem lines, so the result is ignored.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &lines);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        ReleaseLocked();
        return PORT_ERR_EVENT;
    }
    {
        std::lock_guard<std::mutex> stopLock(m_stopMutex);
        m_stopRead = pipeFds[0];
        m_stopWrite = pipeFds[1];
    }
    return PORT_ERR_NONE;
}

void PosixSerialDevice::ReleaseLocked() {
    {
        std::lock_guard<std::mutex> stopLock(m_stopMutex);
        if (m_stopWrite >= 0) {
            ::close(m_stopWrite);
            m_stopWrite = -1;
        }
    }
    if (m_stopRead >= 0) {
        ::close(m_stopRead);
        m_stopRead = -1;
    }
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

bool PosixSerialDevice::Close() {
    {
        // Wake a waiting thread first, so that the exclusive lock below is granted at once.
        std::lock_guard<std::mutex> stopLock(m_stopMutex);
        if (m_stopWrite >= 0) {
            const char one = 1;
            (void)!::write(m_stopWrite, &one, 1);
        }
    }
    std::unique_lock<std::shared_mutex> lock(m_lifetime);
    const bool wasOpen = m_fd.load() != -1;
    ReleaseLocked();
    return wasOpen;
}

void PosixSerialDevice::DrainStop() {
    char buf[16];
    while (::read(m_stopRead, buf, sizeof buf) > 0) {
    }
}

bool PosixSerialDevice::Write(const std::uint8_t* data, std::size_t count) {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const int fd = m_fd.load();
    if (fd < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && WouldBlock(errno)) {
            // The driver's queue is full: wait until it drains, or until Close.
            pollfd fds[2] = {{fd, POLLOUT, 0}, {m_stopRead, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                return false;
            }
            if (fds[1].revents & POLLIN) {
                return false;
            }
            if (fds[0].revents & (POLLERR | POLLNVAL)) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

WaitResult PosixSerialDevice::WaitForData(std::uint32_t timeoutMs) {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const int fd = m_fd.load();
    if (fd < 0) {
        return WaitResult::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopRead, POLLIN, 0}};
        const int n = ::poll(fds, 2, RemainingMs(deadline));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WaitResult::Failed;
        }
        if (fds[1].revents & POLLIN) {
            DrainStop();
            return WaitResult::Stopped;
        }
        if (n == 0) {
            return WaitResult::TimedOut;
        }
        if (fds[0].revents & POLLNVAL) {
            return WaitResult::Failed;
        }
        // POLLHUP and POLLERR count as an event too: the read that follows finds the
        // queue empty, and the reader goes on until its own time limit.
        return WaitResult::Received;
    }
}

long PosixSerialDevice::QueuedBytes() {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const int fd = m_fd.load();
    if (fd < 0) {
        return -1;
    }
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) != 0) {
        return -1;
    }
    return queued;
}

long PosixSerialDevice::ReadQueued(std::uint8_t* buffer, std::size_t max) {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const int fd = m_fd.load();
    if (fd < 0) {
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(fd, buffer, max);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        if (WouldBlock(errno)) {
            return 0;
        }
        return -1;
    }
}

}  // namespace atsms
