#include "serial/ComPort.h"

namespace atsms {

CComPort::CComPort(std::shared_ptr<ISerialDevice> device, std::shared_ptr<IClock> clock)
    : m_pDevice(std::move(device)), m_pClock(std::move(clock)) {}

CComPort::~CComPort() {
    Close();
}

bool CComPort::IsOpen() const {
    return m_pDevice && m_pDevice->IsOpen();
}

int CComPort::Open() {
    if (!m_pDevice) {
        m_nPortError = PORT_ERR_OPEN;
        return 0;
    }
    SerialSettings settings;
    settings.portName = m_strPortName;
    settings.baudRate = m_nBaudRate;
    settings.dataBits = m_nDataBits;
    settings.stopBits = m_nStopBits;
    settings.parity = m_nParity;
    const PortError result = m_pDevice->Open(settings);
    if (result != PORT_ERR_NONE) {
        m_nPortError = result;
        return 0;
    }
    m_bHungUp = false;
    return 1;
}

int CComPort::Close() {
    if (!m_pDevice) {
        return 0;
    }
    return m_pDevice->Close() ? 1 : 0;
}

bool CComPort::Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t timeoutMs) {
    // The copy is made first and stays whatever the outcome: it is the echo to remove.
    if (data == nullptr) {
        count = 0;
    }
    m_aWriteBuffer.assign(data, data + count);
    if (!m_pDevice || !m_pDevice->IsOpen()) {
        m_nPortError = PORT_ERR_WRITE;
        return false;
    }
    switch (m_pDevice->WriteWithin(data, count, timeoutMs)) {
        case WriteResult::Written:
            return true;
        case WriteResult::HungUp:
            NoteHangUp();
            return false;
        case WriteResult::TimedOut:
        case WriteResult::Failed:
            break;
    }
    m_nPortError = PORT_ERR_WRITE;
    return false;
}

int CComPort::WaitForData(std::uint32_t timeoutMs) {
    // Every wait begins with this pause, even when characters are already queued.
    m_pClock->Sleep(kWaitPauseMs);
    if (!m_pDevice || !m_pDevice->IsOpen()) {
        m_nPortError = PORT_ERR_WAIT;
        return 0;
    }
    switch (m_pDevice->WaitForData(timeoutMs)) {
        case WaitResult::Received:
            return 1;
        case WaitResult::Stopped:
            m_nPortError = PORT_ERR_STOPPED;
            return 0;
        case WaitResult::TimedOut:
            m_nPortError = PORT_ERR_TIMEOUT;
            return 0;
        case WaitResult::ResultFailed:
            m_nPortError = PORT_ERR_WAIT_RESULT;
            return 0;
        case WaitResult::HungUp:
            NoteHangUp();
            return 0;
        case WaitResult::Failed:
            break;
    }
    m_nPortError = PORT_ERR_WAIT;
    return 0;
}

int CComPort::Read(std::uint32_t timeoutMs) {
    m_aReadBuffer.clear();
    if (WaitForData(timeoutMs) == 0) {
        if (m_nPortError == PORT_ERR_STOPPED || m_nPortError == PORT_ERR_HUNG_UP) {
            return -1;
        }
        if (m_nPortError == PORT_ERR_TIMEOUT) {
            return -2;
        }
        return 0;
    }
    const long queued = m_pDevice->QueuedBytes();
    if (queued < 0) {
        return -1;
    }
    if (queued == 0) {
        return 0;
    }
    // The number of chunks follows from the queue length as it was reported.
    std::uint8_t chunk[kReadChunk];
    std::size_t left = static_cast<std::size_t>(queued);
    m_aReadBuffer.reserve(left);
    while (left > 0) {
        const std::size_t want = left < kReadChunk ? left : kReadChunk;
        left -= want;
        const long got = m_pDevice->ReadQueued(chunk, want);
        if (got > 0) {
            m_aReadBuffer.insert(m_aReadBuffer.end(), chunk, chunk + got);
        }
    }
    return static_cast<int>(m_aReadBuffer.size());
}

const std::uint8_t* CComPort::GetData() const {
    return m_aReadBuffer.data();
}

int CComPort::GetDataLength() const {
    return static_cast<int>(m_aReadBuffer.size());
}

_ModemAnswerEnum CComPort::GetAnswer() const {
    return ANSWER_NONE;
}

}  // namespace atsms
