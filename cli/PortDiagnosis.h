// Why a serial port could not be used, found out by the tool itself after the library has
// reported code 1: the library says only that the port is not available, while a person
// needs to know whether the device is missing, forbidden, busy or refused the line settings.
// The device is tried by programs/PortProblem (shared with the service); this adds the tool's
// advice and the line settings.
#ifndef ATSMS_CLI_PORTDIAGNOSIS_H
#define ATSMS_CLI_PORTDIAGNOSIS_H

#include <string>

#include "cli/Options.h"

namespace atsms::cli {

// The port as a person should read it: "/dev/ttyUSB0", "COM3 (/dev/ttyS2)", and for the
// default port "COM1 (/dev/ttyS0), the default port, since neither --port nor ATSMS_PORT
// names one".
std::string PortDescription(const GlobalOptions& options);

// The path the library opens for the port name.
std::string DevicePath(const std::string& portName);

// What the line settings ask that no device can give (--baud 12345, 1.5 stop bits with more
// than 5 data bits), or "".
std::string LineSettingsProblem(const GlobalOptions& options);

// After a failed open: what stands in the way, tried out on the device (it is opened and
// closed again, never configured). "" when nothing can be told (Windows).
std::string WhyPortFailed(const GlobalOptions& options);

// After the line failed in the middle of a dialogue: whether the device has disappeared
// (unplugged, or the other end of a pseudo-terminal closed).
bool DeviceIsGone(const GlobalOptions& options);

}  // namespace atsms::cli

#endif
