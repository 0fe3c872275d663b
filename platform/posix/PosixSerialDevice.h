// A serial device on POSIX: termios for the line, poll() for waits and writes with a time
// limit, a pipe to end them from another thread. The open is exclusive: flock() against
// other atsms, TIOCEXCL against other programs, both released at close.
#ifndef ATSMS_PLATFORM_POSIX_SERIAL_DEVICE_H
#define ATSMS_PLATFORM_POSIX_SERIAL_DEVICE_H

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>

#include <atsms/Platform.h>

#include "platform/SerialDevice.h"

namespace atsms {

// "COMn" names the n-th serial port, /dev/ttyS(n-1); a name starting with "/" is a path;
// any other name is taken under /dev (ttyUSB0 is /dev/ttyUSB0).
std::string PosixDevicePath(const std::string& portName);

class PosixSerialDevice final : public ISerialDevice {
public:
    PosixSerialDevice() = default;
    ~PosixSerialDevice() override;
    PosixSerialDevice(const PosixSerialDevice&) = delete;
    PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

    PortError Open(const SerialSettings& settings) override;
    bool IsOpen() const override;
    bool Close() override;
    bool Write(const std::uint8_t* data, std::size_t count) override;
    WriteResult WriteWithin(const std::uint8_t* data, std::size_t count,
                            std::uint32_t timeoutMs) override;
    WaitResult WaitForData(std::uint32_t timeoutMs) override;
    // WaitForData that also ends, as TimedOut, once wakeFd is readable (left so for the caller
    // to read): another thread can end an idle wait without closing the device.
    WaitResult WaitForDataOrWake(std::uint32_t timeoutMs, int wakeFd);
    long QueuedBytes() override;
    long ReadQueued(std::uint8_t* buffer, std::size_t max) override;

    // Why the last Open failed, and its errno; None and 0 after a successful one.
    OpenFailure GetOpenFailure() const;
    int GetOpenSystemError() const;

private:
    PortError OpenLocked(const SerialSettings& settings);
    PortError FailOpen(PortError code, OpenFailure reason, int systemError);
    void ReleaseLocked();
    void DrainStop();

    // Held shared by every operation that uses the descriptors, exclusively by Open and
    // Close, so that Close never frees what a waiting thread still polls.
    mutable std::shared_mutex m_lifetime;
    // Guards the stop pipe's write end so Close can signal without the lifetime lock.
    std::mutex m_stopMutex;
    std::atomic<int> m_fd{-1};
    int m_stopRead = -1;
    int m_stopWrite = -1;
    // This open set TIOCEXCL (it was not set already), so Close clears it.
    bool m_bExclusiveSet = false;
    OpenFailure m_nOpenFailure = OpenFailure::None;
    int m_nOpenErrno = 0;
};

}  // namespace atsms

#endif
