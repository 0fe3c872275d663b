// The serial device of the operating system the library is built for, and why its last
// open failed (for messages that tell a missing device from a busy one).
#ifndef ATSMS_PLATFORM_SERIAL_DEVICE_H
#define ATSMS_PLATFORM_SERIAL_DEVICE_H

#include <memory>

#include <atsms/Platform.h>

namespace atsms {

// Implemented once per OS (posix/, win32/); CMake picks the file.
std::shared_ptr<ISerialDevice> MakeSystemSerialDevice();

// Why the last Open of a system serial device failed.
enum class OpenFailure {
    None,          // no open has failed since the last successful one
    NotFound,      // no device answers to the name (ENOENT, ENODEV, ENXIO, EIO;
                   // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND)
    NoPermission,  // the user may not open it (EACCES, EPERM, EROFS)
    Busy,          // another program holds it (EBUSY, the lock of another atsms;
                   // ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION)
    NotSerial,     // the name is not a serial device (ENOTTY; GetCommState refused)
    LineSettings,  // the device does not take the line settings (e.g. an unknown rate)
    Other,         // any other reason: the system error tells
    Unknown,       // the device is not a system serial device
};

// The reason of the last failed Open of device, which should be the one made by
// MakeSystemSerialDevice (a wrapping device cannot be seen through: ask the inner one).
OpenFailure GetOpenFailure(const ISerialDevice& device);
// The system's error number of that failure (errno, or GetLastError on Windows); 0 when
// there is none.
int GetOpenSystemError(const ISerialDevice& device);

}  // namespace atsms

#endif
