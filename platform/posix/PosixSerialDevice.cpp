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
#include <limits>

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
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left < 0) {
        return 0;
    }
    return left > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                  : static_cast<int>(left);
}

// Errors of an open descriptor whose device is gone: the peer hung up, or it was removed.
bool IsGoneError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

OpenFailure ReasonOfOpenErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENXIO:
        case EIO:  // a serial port without its hardware
            return OpenFailure::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return OpenFailure::NoPermission;
        case EBUSY:  // another program's TIOCEXCL
            return OpenFailure::Busy;
        default:
            return OpenFailure::Other;
    }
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

OpenFailure GetOpenFailure(const ISerialDevice& device) {
    const auto* posix = dynamic_cast<const PosixSerialDevice*>(&device);
    return posix != nullptr ? posix->GetOpenFailure() : OpenFailure::Unknown;
}

int GetOpenSystemError(const ISerialDevice& device) {
    const auto* posix = dynamic_cast<const PosixSerialDevice*>(&device);
    return posix != nullptr ? posix->GetOpenSystemError() : 0;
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
        const int error = errno;
        return FailOpen(PORT_ERR_OPEN, ReasonOfOpenErrno(error), error);
    }
    m_fd = fd;
    // Another atsms holds the device: refused before its exclusive mode is touched.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return FailOpen(PORT_ERR_OPEN, WouldBlock(error) ? OpenFailure::Busy : OpenFailure::Other,
                        error);
    }
    // TIOCEXCL refuses other users' opens (root passes it, the lock above refuses those).
    // It outlives the descriptor on a terminal whose other end stays open, so Close clears
    // it; a mode set by someone else is left to them.
    int alreadyExclusive = 0;
#ifdef TIOCGEXCL
    if (::ioctl(fd, TIOCGEXCL, &alreadyExclusive) != 0) {
        alreadyExclusive = 0;
    }
#endif
    m_bExclusiveSet = alreadyExclusive == 0 && ::ioctl(fd, TIOCEXCL) == 0;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        const int error = errno;
        return FailOpen(PORT_ERR_COMM_STATE,
                        error == ENOTTY ? OpenFailure::NotSerial : OpenFailure::Other, error);
    }
    if (!ApplySettings(tio, settings)) {
        return FailOpen(PORT_ERR_COMM_STATE, OpenFailure::LineSettings, EINVAL);
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        return FailOpen(PORT_ERR_COMM_STATE, OpenFailure::LineSettings, errno);
    }
    // Raise DTR and RTS; a pseudo-terminal has no modem lines, so the result is ignored.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &lines);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        return FailOpen(PORT_ERR_EVENT, OpenFailure::Other, errno);
    }
    {
        std::lock_guard<std::mutex> stopLock(m_stopMutex);
        m_stopRead = pipeFds[0];
        m_stopWrite = pipeFds[1];
    }
    m_nOpenFailure = OpenFailure::None;
    m_nOpenErrno = 0;
    return PORT_ERR_NONE;
}

PortError PosixSerialDevice::FailOpen(PortError code, OpenFailure reason, int systemError) {
    ReleaseLocked();
    m_nOpenFailure = reason;
    m_nOpenErrno = systemError;
    return code;
}

OpenFailure PosixSerialDevice::GetOpenFailure() const {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    return m_nOpenFailure;
}

int PosixSerialDevice::GetOpenSystemError() const {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    return m_nOpenErrno;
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
        if (m_bExclusiveSet) {
            (void)::ioctl(fd, TIOCNXCL);
        }
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    m_bExclusiveSet = false;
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
    return WriteWithin(data, count, kNoTimeLimit) == WriteResult::Written;
}

WriteResult PosixSerialDevice::WriteWithin(const std::uint8_t* data, std::size_t count,
                                           std::uint32_t timeoutMs) {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const int fd = m_fd.load();
    if (fd < 0) {
        return WriteResult::Failed;
    }
    const bool limited = timeoutMs != kNoTimeLimit;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        const int error = n < 0 ? errno : 0;
        if (error == EINTR) {
            continue;
        }
        if (IsGoneError(error)) {
            return WriteResult::HungUp;
        }
        if (!WouldBlock(error)) {
            return WriteResult::Failed;
        }
        // The driver's queue is full: wait until it drains, the limit passes, or Close.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_stopRead, POLLIN, 0}};
        const int ready = ::poll(fds, 2, limited ? RemainingMs(deadline) : -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WriteResult::Failed;
        }
        if (ready == 0) {
            return WriteResult::TimedOut;
        }
        if ((fds[1].revents & POLLIN) != 0 || (fds[0].revents & POLLNVAL) != 0) {
            return WriteResult::Failed;
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            return WriteResult::HungUp;
        }
    }
    return WriteResult::Written;
}

WaitResult PosixSerialDevice::WaitForData(std::uint32_t timeoutMs) {
    return WaitForDataOrWake(timeoutMs, -1);
}

WaitResult PosixSerialDevice::WaitForDataOrWake(std::uint32_t timeoutMs, int wakeFd) {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const int fd = m_fd.load();
    if (fd < 0) {
        return WaitResult::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // poll passes over a negative descriptor.
        pollfd fds[3] = {{fd, POLLIN, 0}, {m_stopRead, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 3, RemainingMs(deadline));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WaitResult::Failed;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            DrainStop();
            return WaitResult::Stopped;
        }
        if (n == 0 || (fds[0].revents == 0 && (fds[2].revents & POLLIN) != 0)) {
            return WaitResult::TimedOut;
        }
        if ((fds[0].revents & POLLNVAL) != 0) {
            return WaitResult::Failed;
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            // The device is gone; what it had received is still read first.
            int queued = 0;
            if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) {
                return WaitResult::Received;
            }
            return WaitResult::HungUp;
        }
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
