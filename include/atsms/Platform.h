// The seams between the library and the operating system: a serial device and a clock.
// The library uses the system's own by default; tests and tools inject their own.
#ifndef ATSMS_PLATFORM_H
#define ATSMS_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace atsms {

// Line settings, with the Windows codes for stop bits (0 one, 1 one and a half, 2 two)
// and parity (0 none, 1 odd, 2 even, 3 mark, 4 space).
struct SerialSettings {
    std::string portName = "COM1";
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 0;
    int parity = 0;
};

// Port error codes of the serial channel; they never leave the serial layer.
enum PortError : int {
    PORT_ERR_NONE = 0,
    PORT_ERR_OPEN = 1,
    PORT_ERR_COMM_STATE = 2,
    PORT_ERR_COMM_TIMEOUTS = 3,
    PORT_ERR_COMM_MASK = 4,
    PORT_ERR_WAIT = 5,
    PORT_ERR_TIMEOUT = 7,
    PORT_ERR_WRITE = 8,
    PORT_ERR_EVENT = 9,
    PORT_ERR_WAIT_RESULT = 10,
    PORT_ERR_STOPPED = 11,
    PORT_ERR_HUNG_UP = 12  // the device is gone: the peer hung up, or it was removed
};

enum class WaitResult {
    Received,      // a character has arrived (or is waiting)
    Stopped,       // Close from another thread ended the wait
    TimedOut,      // the time limit passed
    Failed,        // the wait could not be armed or failed (PORT_ERR_WAIT)
    ResultFailed,  // the wait was signalled but its result could not be fetched
    HungUp,        // the device is gone (the peer hung up, or it was removed)
};

enum class WriteResult {
    Written,   // every byte has gone to the driver
    TimedOut,  // the time limit passed before every byte had gone out
    Failed,    // the write failed, or Close from another thread ended it
    HungUp,    // the device is gone (the peer hung up, or it was removed)
};

// One serial device. Opening is exclusive; reads never block.
class ISerialDevice {
public:
    static constexpr std::uint32_t kNoTimeLimit = 0xFFFFFFFFu;

    virtual ~ISerialDevice() = default;
    // Opens and configures the device; PORT_ERR_NONE or the code of the step that failed
    // (PORT_ERR_OPEN, _COMM_STATE, _COMM_TIMEOUTS, _EVENT, _COMM_MASK). A failed open
    // leaves the device closed.
    virtual PortError Open(const SerialSettings& settings) = 0;
    virtual bool IsOpen() const = 0;
    // Ends a wait in progress on another thread at once, then releases the device.
    // True when an open device was closed.
    virtual bool Close() = 0;
    // Writes all bytes, waiting for completion without a time limit.
    virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
    // Writes all bytes, waiting up to timeoutMs (kNoTimeLimit: without a limit) for the
    // driver to take them. This default, for devices that cannot limit a write, writes
    // without a limit; a device that wraps another passes the call on to it.
    virtual WriteResult WriteWithin(const std::uint8_t* data, std::size_t count,
                                    std::uint32_t /*timeoutMs*/) {
        return Write(data, count) ? WriteResult::Written : WriteResult::Failed;
    }
    // Waits up to timeoutMs for a received character. A device that is gone reports HungUp
    // once what it had received has been read.
    virtual WaitResult WaitForData(std::uint32_t timeoutMs) = 0;
    // Length of the receive queue, or -1 when the device state cannot be queried.
    virtual long QueuedBytes() = 0;
    // Reads up to max queued bytes without waiting; the count read, or -1 on failure.
    virtual long ReadQueued(std::uint8_t* buffer, std::size_t max) = 0;
};

// A millisecond tick counter that wraps at 2^32, and a sleep.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint32_t GetTickCount() = 0;
    virtual void Sleep(std::uint32_t ms) = 0;
};

}  // namespace atsms

#endif
