// A serial device on Windows: a COM port opened for overlapped I/O, so that a wait for
// received characters has a time limit and a stop event can end it from another thread.
#ifndef ATSMS_PLATFORM_WIN32_SERIAL_DEVICE_H
#define ATSMS_PLATFORM_WIN32_SERIAL_DEVICE_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>

#include <atsms/Platform.h>

#include "platform/SerialDevice.h"

namespace atsms {

// The device path of a port name: "//./COM10" for "COM10", the form that also reaches
// ports above COM9.
std::string Win32DevicePath(const std::string& portName);

class Win32SerialDevice final : public ISerialDevice {
public:
    Win32SerialDevice() = default;
    ~Win32SerialDevice() override;
    Win32SerialDevice(const Win32SerialDevice&) = delete;
    Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

    PortError Open(const SerialSettings& settings) override;
    bool IsOpen() const override;
    bool Close() override;
    bool Write(const std::uint8_t* data, std::size_t count) override;
    WriteResult WriteWithin(const std::uint8_t* data, std::size_t count,
                            std::uint32_t timeoutMs) override;
    WaitResult WaitForData(std::uint32_t timeoutMs) override;
    long QueuedBytes() override;
    long ReadQueued(std::uint8_t* buffer, std::size_t max) override;

    // Why the last Open failed, and its GetLastError; None and 0 after a successful one.
    OpenFailure GetOpenFailure() const;
    int GetOpenSystemError() const;

private:
    PortError OpenLocked(const SerialSettings& settings);
    PortError FailOpen(PortError code, OpenFailure reason, DWORD systemError);
    bool CreateEvents();
    // Waits for the end of the wait on m_ovWait, the stop event or the time limit.
    WaitResult AwaitWaitEvent(HANDLE comm, std::uint32_t timeoutMs);
    // Waits for characters by looking at the receive queue every few milliseconds, for a
    // wait that the driver ended without an event; the stop event ends it at once.
    WaitResult PollForData(HANDLE comm, std::uint32_t timeoutMs);
    void SettlePendingWait();
    bool ReleaseLocked();

    // Held shared by every operation that uses the handles, exclusively by Open and Close,
    // so that Close never releases what a waiting thread still waits on.
    mutable std::shared_mutex m_lifetime;
    // Guards the stop event's handle so Close can signal it without the lifetime lock.
    std::mutex m_stopMutex;
    std::atomic<HANDLE> m_hComm{INVALID_HANDLE_VALUE};
    HANDLE m_hStopEvent = nullptr;
    OVERLAPPED m_ovRead{};
    OVERLAPPED m_ovWrite{};
    OVERLAPPED m_ovWait{};
    // Where a pending WaitCommEvent reports its event mask: the kernel writes it when the
    // wait ends, which may be after WaitForData has returned.
    DWORD m_dwEventMask = 0;
    // A WaitCommEvent may still be outstanding on m_ovWait (after a time-out, a stop, or
    // the re-armed wait); the kernel writes into m_ovWait when it ends. The next
    // WaitForData takes it over instead of arming another, and Close ends it.
    std::atomic<bool> m_bWaitPending{false};
    OpenFailure m_nOpenFailure = OpenFailure::None;
    DWORD m_dwOpenError = 0;
};

}  // namespace atsms

#endif
