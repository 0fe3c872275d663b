// The channel to one serial device: open and configure, write, wait for and read what the
// driver has queued. It keeps a copy of the last write (the answer reader removes the
// modem's echo of it) and a port error code of its own.
#ifndef ATSMS_SERIAL_COM_PORT_H
#define ATSMS_SERIAL_COM_PORT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <atsms/ModemAnswer.h>
#include <atsms/Platform.h>

namespace atsms {

class CComPort {
public:
    CComPort(std::shared_ptr<ISerialDevice> device, std::shared_ptr<IClock> clock);
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // Waits up to timeoutMs for received characters and reads all queued bytes.
    // The number of bytes read, -1 when stopped, hung up or the device cannot be queried,
    // -2 when the time limit passed.
    virtual int Read(std::uint32_t timeoutMs);
    virtual const std::uint8_t* GetData() const;
    virtual int GetDataLength() const;
    virtual _ModemAnswerEnum GetAnswer() const;

    int Open();   // 1 success, 0 failure (m_nPortError tells the step)
    int Close();  // 1 when an open device was closed
    // Writes count bytes; false when they have not all gone out within timeoutMs
    // (PORT_ERR_WRITE) or the device is gone (PORT_ERR_HUNG_UP).
    bool Write(const std::uint8_t* data, std::uint32_t count,
               std::uint32_t timeoutMs = ISerialDevice::kNoTimeLimit);
    int WaitForData(std::uint32_t timeoutMs);  // 1 received-character event, 0 otherwise
    bool IsOpen() const;
    // True once the device has reported that it is gone, until the next successful Open.
    bool IsHungUp() const { return m_bHungUp; }

    const std::vector<std::uint8_t>& GetWriteBuffer() const { return m_aWriteBuffer; }
    IClock& Clock() const { return *m_pClock; }

    // Line settings: written by the owner, read by the next Open.
    std::string m_strPortName = "COM1";
    int m_nBaudRate = 9600;
    int m_nDataBits = 8;
    int m_nStopBits = 0;
    int m_nParity = 0;
    int m_nPortError = PORT_ERR_NONE;

protected:
    // Takes note that the device reported itself gone.
    void NoteHangUp() {
        m_bHungUp = true;
        m_nPortError = PORT_ERR_HUNG_UP;
    }

    static constexpr std::size_t kReadChunk = 256;
    static constexpr std::uint32_t kWaitPauseMs = 200;

    std::vector<std::uint8_t> m_aReadBuffer;
    std::vector<std::uint8_t> m_aWriteBuffer;
    std::shared_ptr<ISerialDevice> m_pDevice;
    std::shared_ptr<IClock> m_pClock;
    bool m_bHungUp = false;
};

}  // namespace atsms

#endif
