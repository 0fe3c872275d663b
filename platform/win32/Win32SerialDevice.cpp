#include "platform/win32/Win32SerialDevice.h"

#include "platform/SerialDevice.h"

namespace atsms {

namespace {

// Errors of an open handle whose device is gone (a USB adapter pulled out, say).
bool IsGoneError(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_COMMAND:
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
            return true;
        default:
            return false;
    }
}

// How often a wait by polling looks at the receive queue.
constexpr DWORD kPollSliceMs = 5;

// How long a close waits for a cancelled wait to end.
constexpr DWORD kSettleMs = 2000;

// The characters in the receive queue, or -1 when the driver does not say.
long CharactersQueued(HANDLE comm) {
    DWORD errors = 0;
    COMSTAT status{};
    return ::ClearCommError(comm, &errors, &status) ? static_cast<long>(status.cbInQue) : -1;
}

OpenFailure ReasonOfOpenError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
            return OpenFailure::NotFound;
        case ERROR_ACCESS_DENIED:  // a COM port held by another program
        case ERROR_SHARING_VIOLATION:
            return OpenFailure::Busy;
        default:
            return OpenFailure::Other;
    }
}

}  // namespace

std::string Win32DevicePath(const std::string& portName) {
    return "//./" + portName;
}

std::shared_ptr<ISerialDevice> MakeSystemSerialDevice() {
    return std::make_shared<Win32SerialDevice>();
}

OpenFailure GetOpenFailure(const ISerialDevice& device) {
    const auto* win32 = dynamic_cast<const Win32SerialDevice*>(&device);
    return win32 != nullptr ? win32->GetOpenFailure() : OpenFailure::Unknown;
}

int GetOpenSystemError(const ISerialDevice& device) {
    const auto* win32 = dynamic_cast<const Win32SerialDevice*>(&device);
    return win32 != nullptr ? win32->GetOpenSystemError() : 0;
}

OpenFailure Win32SerialDevice::GetOpenFailure() const {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    return m_nOpenFailure;
}

int Win32SerialDevice::GetOpenSystemError() const {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    return static_cast<int>(m_dwOpenError);
}

PortError Win32SerialDevice::FailOpen(PortError code, OpenFailure reason, DWORD systemError) {
    ReleaseLocked();
    m_nOpenFailure = reason;
    m_dwOpenError = systemError;
    return code;
}

Win32SerialDevice::~Win32SerialDevice() {
    Close();
}

bool Win32SerialDevice::IsOpen() const {
    return m_hComm.load() != INVALID_HANDLE_VALUE;
}

PortError Win32SerialDevice::Open(const SerialSettings& settings) {
    // The port is opened exclusively, so a second open of it would fail: release the open
    // handle and events first, and let the new settings take effect.
    Close();
    std::unique_lock<std::shared_mutex> lock(m_lifetime);
    return OpenLocked(settings);
}

PortError Win32SerialDevice::OpenLocked(const SerialSettings& settings) {
    const std::string path = Win32DevicePath(settings.portName);
    const HANDLE comm =
        ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (comm == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return FailOpen(PORT_ERR_OPEN, ReasonOfOpenError(error), error);
    }
    m_hComm = comm;

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(comm, &dcb)) {
        return FailOpen(PORT_ERR_COMM_STATE, OpenFailure::NotSerial, ::GetLastError());
    }
    // Only these fields change; the driver's Xon/Xoff limits and characters, error, end and
    // event characters stay as reported.
    dcb.BaudRate = static_cast<DWORD>(settings.baudRate);
    dcb.ByteSize = static_cast<BYTE>(settings.dataBits & 0xFF);
    dcb.Parity = static_cast<BYTE>(settings.parity & 0xFF);
    dcb.StopBits = static_cast<BYTE>(settings.stopBits & 0xFF);
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity > 0 ? TRUE : FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(comm, &dcb)) {
        return FailOpen(PORT_ERR_COMM_STATE, OpenFailure::LineSettings, ::GetLastError());
    }

    // Some adapters and emulations have no modem lines; the DCB already asks for both.
    (void)::EscapeCommFunction(comm, SETDTR);
    (void)::EscapeCommFunction(comm, SETRTS);

    // A read returns at once with what is queued; a write has no time limit of the driver's
    // (WriteWithin waits for it with its own).
    COMMTIMEOUTS timeouts{};
    (void)::GetCommTimeouts(comm, &timeouts);
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    if (!::SetCommTimeouts(comm, &timeouts)) {
        return FailOpen(PORT_ERR_COMM_TIMEOUTS, OpenFailure::Other, ::GetLastError());
    }

    m_ovRead = OVERLAPPED{};
    m_ovWrite = OVERLAPPED{};
    m_ovWait = OVERLAPPED{};
    if (!CreateEvents()) {
        return FailOpen(PORT_ERR_EVENT, OpenFailure::Other, ::GetLastError());
    }

    if (!::SetCommMask(comm, EV_RXCHAR)) {
        return FailOpen(PORT_ERR_COMM_MASK, OpenFailure::Other, ::GetLastError());
    }
    m_nOpenFailure = OpenFailure::None;
    m_dwOpenError = 0;
    return PORT_ERR_NONE;
}

bool Win32SerialDevice::CreateEvents() {
    // Reads wait on a manual-reset event; the write, the wait and the stop reset themselves.
    m_ovRead.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (m_ovRead.hEvent == nullptr) {
        return false;
    }
    m_ovWrite.hEvent = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_ovWrite.hEvent == nullptr) {
        return false;
    }
    m_ovWait.hEvent = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_ovWait.hEvent == nullptr) {
        return false;
    }
    const HANDLE stop = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (stop == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    m_hStopEvent = stop;
    return true;
}

void Win32SerialDevice::SettlePendingWait() {
    // A WaitCommEvent left pending writes into m_ovWait and m_dwEventMask when it ends, so
    // it must have ended before they and the wait event go away.
    if (!m_bWaitPending.exchange(false)) {
        return;
    }
    const HANDLE comm = m_hComm.load();
    if (comm == INVALID_HANDLE_VALUE || m_ovWait.hEvent == nullptr) {
        return;
    }
    if (!HasOverlappedIoCompleted(&m_ovWait)) {
        // An empty event mask ends a pending wait at once.
        (void)::SetCommMask(comm, 0);
    }
    if (!HasOverlappedIoCompleted(&m_ovWait)) {
        (void)::CancelIoEx(comm, &m_ovWait);
    }
    // The record is looked at rather than the event: a wait that timed out may have taken
    // the auto-reset event's signal already (Wine signals it a moment before it writes the
    // result), and a wait for the event would then never end.
    const DWORD start = ::GetTickCount();
    while (!HasOverlappedIoCompleted(&m_ovWait) && ::GetTickCount() - start < kSettleMs) {
        ::Sleep(1);
    }
}

bool Win32SerialDevice::ReleaseLocked() {
    SettlePendingWait();
    HANDLE* const events[] = {&m_ovRead.hEvent, &m_ovWrite.hEvent, &m_ovWait.hEvent};
    for (HANDLE* event : events) {
        if (*event != nullptr) {
            ::CloseHandle(*event);
            *event = nullptr;
        }
    }
    {
        std::lock_guard<std::mutex> stopLock(m_stopMutex);
        if (m_hStopEvent != nullptr) {
            ::CloseHandle(m_hStopEvent);
            m_hStopEvent = nullptr;
        }
    }
    const HANDLE comm = m_hComm.load();
    if (comm == INVALID_HANDLE_VALUE || !::CloseHandle(comm)) {
        return false;
    }
    m_hComm = INVALID_HANDLE_VALUE;
    return true;
}

bool Win32SerialDevice::Close() {
    {
        // Wake a waiting thread first, so that the exclusive lock below is granted at once.
        std::lock_guard<std::mutex> stopLock(m_stopMutex);
        if (m_hStopEvent != nullptr) {
            ::SetEvent(m_hStopEvent);
        }
    }
    std::unique_lock<std::shared_mutex> lock(m_lifetime);
    return ReleaseLocked();
}

bool Win32SerialDevice::Write(const std::uint8_t* data, std::size_t count) {
    return WriteWithin(data, count, kNoTimeLimit) == WriteResult::Written;
}

WriteResult Win32SerialDevice::WriteWithin(const std::uint8_t* data, std::size_t count,
                                           std::uint32_t timeoutMs) {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const HANDLE comm = m_hComm.load();
    if (comm == INVALID_HANDLE_VALUE) {
        return WriteResult::Failed;
    }
    static const std::uint8_t kNothing = 0;
    const void* bytes = data != nullptr ? static_cast<const void*>(data) : &kNothing;
    const DWORD length = data != nullptr ? static_cast<DWORD>(count) : 0;
    DWORD written = 0;
    if (::WriteFile(comm, bytes, length, &written, &m_ovWrite)) {
        return WriteResult::Written;
    }
    DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) {
        return IsGoneError(error) ? WriteResult::HungUp : WriteResult::Failed;
    }
    // kNoTimeLimit is INFINITE. After the limit the write is cancelled, and its end awaited
    // so that nothing writes into m_ovWrite later.
    const bool inTime = ::WaitForSingleObject(m_ovWrite.hEvent, timeoutMs) == WAIT_OBJECT_0;
    if (!inTime) {
        (void)::CancelIoEx(comm, &m_ovWrite);
    }
    if (::GetOverlappedResult(comm, &m_ovWrite, &written, TRUE)) {
        // Finished while being cancelled: every byte went out after all.
        return WriteResult::Written;
    }
    error = ::GetLastError();
    if (!inTime && error == ERROR_OPERATION_ABORTED) {
        return WriteResult::TimedOut;
    }
    return IsGoneError(error) ? WriteResult::HungUp : WriteResult::Failed;
}

WaitResult Win32SerialDevice::WaitForData(std::uint32_t timeoutMs) {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const HANDLE comm = m_hComm.load();
    if (comm == INVALID_HANDLE_VALUE) {
        return WaitResult::Failed;
    }
    if (m_bWaitPending) {
        // A wait left by an earlier call (a time-out, or the re-armed wait) is still the
        // driver's: a second WaitCommEvent would be refused while it is outstanding, and
        // resetting its event would lose a completion that has already been signalled.
        DWORD unused = 0;
        if (::GetOverlappedResult(comm, &m_ovWait, &unused, FALSE)) {
            m_bWaitPending = false;
            if ((m_dwEventMask & EV_RXCHAR) != 0) {
                return WaitResult::Received;
            }
        } else if (::GetLastError() == ERROR_IO_INCOMPLETE) {
            return AwaitWaitEvent(comm, timeoutMs);
        } else {
            // It ended without characters (cancelled); this call arms a wait of its own.
            m_bWaitPending = false;
        }
    }
    ::ResetEvent(m_ovWait.hEvent);
    if (::WaitCommEvent(comm, &m_dwEventMask, &m_ovWait)) {
        if (m_dwEventMask == EV_RXCHAR) {
            // Arm the wait for the characters that follow. Should arming fail, the
            // characters at hand are still there to be read.
            if (!::WaitCommEvent(comm, &m_dwEventMask, &m_ovWait) &&
                ::GetLastError() == ERROR_IO_PENDING) {
                m_bWaitPending = true;
            }
            return WaitResult::Received;
        }
    } else if (const DWORD error = ::GetLastError(); error == ERROR_IO_PENDING) {
        m_bWaitPending = true;
    } else {
        return IsGoneError(error) ? WaitResult::HungUp : WaitResult::Failed;
    }
    return AwaitWaitEvent(comm, timeoutMs);
}

WaitResult Win32SerialDevice::AwaitWaitEvent(HANDLE comm, std::uint32_t timeoutMs) {
    const DWORD start = ::GetTickCount();
    // A time-out or a stop leaves the wait pending; the next call takes it over.
    const HANDLE handles[2] = {m_ovWait.hEvent, m_hStopEvent};
    switch (::WaitForMultipleObjects(2, handles, FALSE, timeoutMs)) {
        case WAIT_OBJECT_0: {
            DWORD unused = 0;
            const bool ended = ::GetOverlappedResult(comm, &m_ovWait, &unused, FALSE) != 0;
            const DWORD error = ended ? ERROR_SUCCESS : ::GetLastError();
            if (error == ERROR_IO_INCOMPLETE) {
                return WaitResult::ResultFailed;
            }
            m_bWaitPending = false;
            if (IsGoneError(error)) {
                return WaitResult::HungUp;
            }
            if ((ended && (m_dwEventMask & EV_RXCHAR) != 0) || CharactersQueued(comm) > 0) {
                return WaitResult::Received;
            }
            // The wait ended without characters, with no event or failed: a driver that
            // cannot wait for them (Wine on a pseudo-terminal ends every wait at once).
            // The receive queue tells instead.
            const DWORD elapsed = ::GetTickCount() - start;
            return PollForData(comm, elapsed >= timeoutMs ? 0 : timeoutMs - elapsed);
        }
        case WAIT_OBJECT_0 + 1:
            return WaitResult::Stopped;
        case WAIT_TIMEOUT:
            return WaitResult::TimedOut;
        default:
            return WaitResult::Failed;
    }
}

WaitResult Win32SerialDevice::PollForData(HANDLE comm, std::uint32_t timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        const long queued = CharactersQueued(comm);
        if (queued < 0) {
            return IsGoneError(::GetLastError()) ? WaitResult::HungUp : WaitResult::Failed;
        }
        if (queued > 0) {
            return WaitResult::Received;
        }
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            return WaitResult::TimedOut;
        }
        const DWORD left = timeoutMs - elapsed;
        if (::WaitForSingleObject(m_hStopEvent, left < kPollSliceMs ? left : kPollSliceMs) ==
            WAIT_OBJECT_0) {
            return WaitResult::Stopped;
        }
    }
}

long Win32SerialDevice::QueuedBytes() {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const HANDLE comm = m_hComm.load();
    if (comm == INVALID_HANDLE_VALUE) {
        return -1;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(comm, &errors, &status)) {
        return -1;
    }
    return static_cast<long>(status.cbInQue);
}

long Win32SerialDevice::ReadQueued(std::uint8_t* buffer, std::size_t max) {
    std::shared_lock<std::shared_mutex> lock(m_lifetime);
    const HANDLE comm = m_hComm.load();
    if (comm == INVALID_HANDLE_VALUE) {
        return -1;
    }
    ::ResetEvent(m_ovRead.hEvent);
    DWORD got = 0;
    if (::ReadFile(comm, buffer, static_cast<DWORD>(max), &got, &m_ovRead)) {
        return static_cast<long>(got);
    }
    if (::GetLastError() != ERROR_IO_PENDING) {
        return 0;
    }
    for (;;) {
        if (::GetOverlappedResult(comm, &m_ovRead, &got, TRUE)) {
            return static_cast<long>(got);
        }
        if (::GetLastError() != ERROR_IO_INCOMPLETE) {
            break;
        }
    }
    // Clear the device's error state; the caller goes on with its next chunk.
    DWORD errors = 0;
    COMSTAT status{};
    (void)::ClearCommError(comm, &errors, &status);
    return 0;
}

}  // namespace atsms
