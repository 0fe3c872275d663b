#include "cli/PortDiagnosis.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/PosixSerialDevice.h"
#endif

namespace atsms::cli {

namespace {

// The rates the serial backend can set; the same list as the POSIX termios constants.
constexpr int kBaudRates[] = {50,    75,    110,    134,    150,    200,   300,
                              600,   1200,  1800,   2400,   4800,   9600,  19200,
                              38400, 57600, 115200, 230400, 460800, 921600};

#if !defined(_WIN32)
std::string HeldByAnother(const std::string& name) {
    return name +
           " is held by another program (ModemManager, a terminal program or another atsms): "
           "stop it or wait until it is done";
}
#endif

}  // namespace

std::string DevicePath(const std::string& portName) {
#if defined(_WIN32)
    return portName;
#else
    return PosixDevicePath(portName);
#endif
}

std::string PortDescription(const GlobalOptions& options) {
    const std::string path = DevicePath(options.port);
    std::string text = path == options.port ? path : options.port + " (" + path + ")";
    if (options.portIsDefault) {
        text += ", the default port, since neither --port nor ATSMS_PORT names one";
    }
    return text;
}

std::string LineSettingsProblem(const GlobalOptions& options) {
    bool known = false;
    std::string rates;
    for (const int rate : kBaudRates) {
        known = known || rate == options.baudRate;
        rates += (rates.empty() ? "" : " ") + std::to_string(rate);
    }
    if (!known) {
        return "no serial device takes --baud " + std::to_string(options.baudRate) +
               "; the rates are " + rates;
    }
    if (options.stopBits == 1 && options.dataBits != 5) {
        return "1.5 stop bits go only with 5 data bits (--data-bits 5)";
    }
    return std::string();
}

std::string WhyPortFailed(const GlobalOptions& options) {
#if defined(_WIN32)
    (void)options;
    return std::string();
#else
    const std::string path = DevicePath(options.port);
    const std::string name = PortDescription(options);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return "there is no device " + name +
                   ": check --port or ATSMS_PORT; atsms ports lists the serial devices";
        }
        return "cannot use " + name + ": " + std::strerror(errno);
    }
    if (!S_ISCHR(info.st_mode)) {
        return name + " is no device, so no serial port";
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            return "no permission to use " + name + ": join the group that owns it (ls -l " + path +
                   "; on Linux usually dialout) and log in again";
        }
        if (error == EBUSY) {
            return HeldByAnother(name);
        }
        return "cannot open " + name + ": " + std::strerror(error);
    }
    // The library takes this lock too; one that cannot be had is another program's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return HeldByAnother(name);
    }
    termios tio{};
    const bool terminal = ::tcgetattr(fd, &tio) == 0;
    const int error = errno;
    ::close(fd);
    if (!terminal) {
        return name + " is no serial port (" + std::strerror(error) + ")";
    }
    const std::string settings = LineSettingsProblem(options);
    if (!settings.empty()) {
        return "the device " + name + " cannot be set up: " + settings;
    }
    return "the device " + name +
           " did not take the line settings (--baud, --data-bits, --stop-bits, --parity)";
#endif
}

bool DeviceIsGone(const GlobalOptions& options) {
#if defined(_WIN32)
    (void)options;
    return false;
#else
    struct stat info {};
    return ::stat(DevicePath(options.port).c_str(), &info) != 0 && errno == ENOENT;
#endif
}

}  // namespace atsms::cli
