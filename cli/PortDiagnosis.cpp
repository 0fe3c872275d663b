#include "cli/PortDiagnosis.h"

#include "programs/PortProblem.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/PosixSerialDevice.h"
#endif

namespace atsms::cli {

namespace {

// The rates the serial backend can set; the same list as the POSIX termios constants.
constexpr int kBaudRates[] = {50,    75,    110,    134,    150,    200,   300,
                              600,   1200,  1800,   2400,   4800,   9600,  19200,
                              38400, 57600, 115200, 230400, 460800, 921600};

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
    const std::string path = DevicePath(options.port);
    const std::string name = PortDescription(options);
    const programs::PortDiagnosis diagnosis = programs::DiagnosePort(path);
    const std::string text = programs::PortProblemText(diagnosis, name);
    switch (diagnosis.problem) {
        case programs::PortProblem::Unknown:
            return std::string();
        case programs::PortProblem::Missing:
            return text + ": check --port or ATSMS_PORT; atsms ports lists the serial devices";
        case programs::PortProblem::NoPermission:
            return text + ": join the group that owns it (ls -l " + path +
                   "; on Linux usually dialout) and log in again";
        case programs::PortProblem::Busy:
            return text + ": stop it or wait until it is done";
        case programs::PortProblem::None:
            break;
        default:
            return text;
    }
    const std::string settings = LineSettingsProblem(options);
    if (!settings.empty()) {
        return "the device " + name + " cannot be set up: " + settings;
    }
    return "the device " + name +
           " did not take the line settings (--baud, --data-bits, --stop-bits, --parity)";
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
