// The serial device of the operating system the library is built for.
#ifndef ATSMS_PLATFORM_SERIAL_DEVICE_H
#define ATSMS_PLATFORM_SERIAL_DEVICE_H

#include <memory>

#include <atsms/Platform.h>

namespace atsms {

// Implemented once per OS (posix/, win32/); CMake picks the file.
std::shared_ptr<ISerialDevice> MakeSystemSerialDevice();

}  // namespace atsms

#endif
