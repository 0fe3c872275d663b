// Why a serial port could not be opened, found out on the device itself (it is opened and
// closed again, never configured): the library says only that the port is not available,
// while a person needs to know whether the device is missing, forbidden, busy or no serial
// port. The tool (cli/PortDiagnosis) adds its own advice; the service logs and shows the text.
#ifndef ATSMS_PROGRAMS_PORT_PROBLEM_H
#define ATSMS_PROGRAMS_PORT_PROBLEM_H

#include <string>

namespace atsms::programs {

enum class PortProblem {
    None,          // the device opens (so the line settings or the modem are at fault)
    Missing,       // no such path
    CannotLookUp,  // the path cannot be looked at (the system error tells)
    NotADevice,    // a file or folder, no device
    NoPermission,  // the user may not open it
    Busy,          // another program holds it (busy, or its lock taken)
    CannotOpen,    // another reason to refuse the open (the system error tells)
    NotSerial,     // a device, but no terminal
    Unknown,       // nothing can be told (Windows)
};

struct PortDiagnosis {
    PortProblem problem = PortProblem::None;
    int systemError = 0;  // errno of the failing step, where it tells more
};

// Tries the device at path (the path the library opens, such as /dev/ttyUSB0).
PortDiagnosis DiagnosePort(const std::string& path);

// The problem in words, with the port as name: "there is no device /dev/ttyUSB0", "no
// permission to use /dev/ttyUSB0", "/dev/ttyUSB0 is held by another program (ModemManager, a
// terminal program or another atsms)", "/dev/null is no serial port (Inappropriate ioctl for
// device)"...; "" for None and Unknown.
std::string PortProblemText(const PortDiagnosis& diagnosis, const std::string& name);

}  // namespace atsms::programs

#endif
