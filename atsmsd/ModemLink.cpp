#include "atsmsd/ModemLink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/PosixSerialDevice.h"
#include "programs/PortProblem.h"
#include "text/Trim.h"

namespace atsms::smsd {

namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;
// The read limit of every exchange but the probe of a silent modem.
constexpr std::uint32_t kReadLimitMs = 10'000;

// The system's serial device, counting the writes that end a PDU; while idle is set, a wait
// on the system's device also ends when wakeFd becomes readable.
class CPduCountingDevice : public atsms::ISerialDevice {
public:
    CPduCountingDevice(std::shared_ptr<atsms::ISerialDevice> inner,
                       std::shared_ptr<std::atomic<long>> count,
                       std::shared_ptr<std::atomic<bool>> idle, int wakeFd)
        : m_pInner(std::move(inner)),
          m_pPosix(dynamic_cast<atsms::PosixSerialDevice*>(m_pInner.get())),
          m_pCount(std::move(count)),
          m_pIdle(std::move(idle)),
          m_nWakeFd(wakeFd) {}

    atsms::PortError Open(const atsms::SerialSettings& settings) override {
        return m_pInner->Open(settings);
    }
    bool IsOpen() const override { return m_pInner->IsOpen(); }
    bool Close() override { return m_pInner->Close(); }
    bool Write(const std::uint8_t* data, std::size_t count) override {
        Count(data, count);
        return m_pInner->Write(data, count);
    }
    atsms::WriteResult WriteWithin(const std::uint8_t* data, std::size_t count,
                                   std::uint32_t timeoutMs) override {
        Count(data, count);
        return m_pInner->WriteWithin(data, count, timeoutMs);
    }
    atsms::WaitResult WaitForData(std::uint32_t timeoutMs) override {
        if (m_pPosix != nullptr && *m_pIdle) {
            return m_pPosix->WaitForDataOrWake(timeoutMs, m_nWakeFd);
        }
        return m_pInner->WaitForData(timeoutMs);
    }
    long QueuedBytes() override { return m_pInner->QueuedBytes(); }
    long ReadQueued(std::uint8_t* buffer, std::size_t max) override {
        return m_pInner->ReadQueued(buffer, max);
    }

private:
    // Counted before the write: a write cut off half-way may still have reached the modem.
    void Count(const std::uint8_t* data, std::size_t count) {
        if (std::find(data, data + count, kCtrlZ) != data + count) {
            ++*m_pCount;
        }
    }

    std::shared_ptr<atsms::ISerialDevice> m_pInner;
    atsms::PosixSerialDevice* m_pPosix;
    std::shared_ptr<std::atomic<long>> m_pCount;
    std::shared_ptr<std::atomic<bool>> m_pIdle;
    int m_nWakeFd;
};

}  // namespace

std::string OperatorFromAnswer(const std::string& answer) {
    const std::size_t at = answer.find("+COPS:");
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t end = answer.find_first_of("\r\n", at);
    const std::string line = answer.substr(at + 6, end == std::string::npos ? end : end - at - 6);
    // mode, format, operator[, access technology]
    const std::size_t first = line.find(',');
    const std::size_t second = first == std::string::npos ? first : line.find(',', first + 1);
    if (second == std::string::npos) {
        return std::string();
    }
    std::string field = line.substr(second + 1);
    if (!field.empty() && field[0] == '"') {
        const std::size_t close = field.find('"', 1);
        return field.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return field.substr(0, field.find(','));
}

int SignalFromAnswer(const std::string& answer) {
    const std::size_t at = answer.find("+CSQ:");
    if (at == std::string::npos) {
        return -1;
    }
    std::size_t i = at + 5;
    while (i < answer.size() && answer[i] == ' ') {
        ++i;
    }
    int value = -1;
    while (i < answer.size() && answer[i] >= '0' && answer[i] <= '9' && value < 1000) {
        value = (value < 0 ? 0 : value * 10) + (answer[i] - '0');
        ++i;
    }
    return value;
}

CModemLink::CModemLink(std::string port, int baud, std::string pin, std::string smsc)
    : m_strPort(std::move(port)),
      m_nBaud(baud),
      m_strPin(std::move(pin)),
      m_strSmsc(std::move(smsc)),
      m_pPdusWritten(std::make_shared<std::atomic<long>>(0)),
      m_pIdle(std::make_shared<std::atomic<bool>>(false)) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

CModemLink::~CModemLink() {
    m_pModem.reset();
    for (const int fd : {m_wakeRead, m_wakeWrite}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

CModemLink::CModemLink(std::string port, int baud, std::string pin, std::string smsc,
                       std::shared_ptr<ISerialDevice> device, std::shared_ptr<IClock> clock)
    : CModemLink(std::move(port), baud, std::move(pin), std::move(smsc)) {
    m_pDevice = std::move(device);
    m_pClock = std::move(clock);
}

bool CModemLink::Connect() {
    // One modem object for the life of the link: what it learnt of the SIM (a PIN refused or
    // left unconfirmed) holds across reconnects, so the PIN is not entered again on each.
    if (!m_pModem) {
        auto device = std::make_shared<CPduCountingDevice>(
            m_pDevice ? m_pDevice : CGSMModem::MakeSystemSerialDevice(), m_pPdusWritten, m_pIdle,
            m_wakeRead);
        m_pModem =
            std::make_unique<CGSMModem>(device, m_pClock ? m_pClock : CGSMModem::MakeSystemClock());
        m_pModem->SetPacing(atsms::PACING_ANSWER);
        m_pModem->SetReadTimeout(kReadLimitMs);
        if (!m_strPin.empty()) {
            m_pModem->SetPIN(m_strPin.c_str());
        }
        // Without a configured centre the modem's own is kept as it is, whatever form it is
        // reported in.
        m_pModem->SetPrepareCharacterSet(true);
        if (!m_strSmsc.empty()) {
            m_pModem->SetServiceCenterAddress(m_strSmsc.c_str());
        } else {
            m_pModem->SetKeepModemServiceCenter(true);
        }
    }
    // A modem that went silent (its last exchange, or the last opening AT, got no answer)
    // is asked with a short limit: the worker asks again after a growing pause, and the
    // first AT after the silence is answered at once.
    const std::uint32_t last = m_pModem->GetLastError();
    const bool silent = last == atsms::ERR_MODEM_NOT_AVAILABLE ||
                        last == atsms::ERR_COMPORT_TIMEOUT || last == atsms::ERR_COMPORT_READ;
    if (silent) {
        m_pModem->SetReadTimeout(kSilentProbeMs);
    }
    const bool opened = m_pModem->Connect(m_strPort.c_str(), m_nBaud, 8, 0, 0);
    if (silent) {
        m_pModem->SetReadTimeout(kReadLimitMs);
    }
    if (!opened) {
        return false;
    }
    // The reset, the SIM, PDU mode, the service centre.
    return m_pModem->DoPrepareModem();
}

void CModemLink::Disconnect() {
    if (m_pModem) {
        m_pModem->Disconnect();
    }
}

std::uint32_t CModemLink::GetLastError() const {
    return m_pModem ? m_pModem->GetLastError() : atsms::ERR_COMPORT_NOT_AVAILABLE;
}

void CModemLink::Interrupt() {
    if (m_wakeWrite >= 0) {
        // A full pipe is already a wake-up.
        (void)!::write(m_wakeWrite, "w", 1);
    }
}

std::string CModemLink::DescribeConnectFailure() {
    // An injected device is no system device to look at.
    if (m_pDevice || GetLastError() != atsms::ERR_COMPORT_NOT_AVAILABLE) {
        return std::string();
    }
    const programs::PortDiagnosis diagnosis =
        programs::DiagnosePort(atsms::PosixDevicePath(m_strPort));
    std::string text = programs::PortProblemText(diagnosis, m_strPort);
    if (diagnosis.problem == programs::PortProblem::NoPermission) {
        text += " (the service's user must be in the group that owns it, usually dialout)";
    }
    return text;
}

std::string CModemLink::Ask(const char* command) {
    if (!m_pModem->DoATCommand(command) || m_pModem->DoReadModemAnswer() == ANSWER_NONE) {
        return std::string();
    }
    return m_pModem->GetModemReadBuffer();
}

void CModemLink::Identify(ModemStatus& status) {
    if (!m_pModem) {
        return;
    }
    const std::string manufacturer = m_pModem->GetModemManufacturer();
    const std::string model = m_pModem->GetModemModel();
    status.manufacturer = std::string(atsms::Trim(manufacturer, atsms::kBlanksAndLineEnds));
    status.model = std::string(atsms::Trim(model, atsms::kBlanksAndLineEnds));
    // The operator as a number (MCC and MNC), as the preparation's service-centre step used to
    // leave it; mode 3 sets only the format and leaves the registration alone.
    Ask("AT+COPS=3,2\r");
    ReadNetwork(status);
}

bool CModemLink::ReadNetwork(ModemStatus& status) {
    if (!m_pModem) {
        return false;
    }
    status.operatorName = OperatorFromAnswer(Ask("AT+COPS?\r"));
    status.signal = SignalFromAnswer(Ask("AT+CSQ\r"));
    return true;
}

SendAttempt CModemLink::Send(const std::string& to, const std::string& text,
                             const SendOptions& options) {
    SendAttempt attempt;
    if (!m_pModem) {
        attempt.error = atsms::ERR_COMPORT_NOT_AVAILABLE;
        return attempt;
    }
    m_pModem->SetSendSMSClass(options.flash ? 0 : -1);
    m_pModem->SetSendSMSValidity(options.validityMinutes);
    m_pModem->SetSendSMSRejectDuplicates(options.rejectDuplicates);
    m_pModem->SetSendSMSEncoding(options.encoding);
    const long before = m_pPdusWritten->load();
    // One attempt per part: a part tried again after a time-out might go out twice.
    attempt.parts = m_pModem->DoSendSMSUTF8(to.c_str(), text.c_str(), options.statusReport, 1);
    const int accepted = m_pModem->GetSentSMSParts();
    for (int part = 1; part <= accepted; ++part) {
        attempt.references.push_back(m_pModem->GetSentSMSReference(part));
    }
    if (attempt.parts < 0) {
        attempt.error = m_pModem->GetLastError();
        attempt.pduWritten = m_pPdusWritten->load() - before > accepted;
    }
    return attempt;
}

StoredMessage CModemLink::Current() const {
    StoredMessage message;
    message.index = m_pModem->GetRecvSMSIndex();
    message.type = m_pModem->GetRecvSMSMessageType();
    message.sender = m_pModem->GetRecvSMSSenderUTF8();
    message.text = m_pModem->GetRecvSMSTextUTF8();
    message.serviceCentreTime = m_pModem->GetRecvSMSServiceCentreTimestampISO();
    message.dischargeTime = m_pModem->GetRecvSMSTimestampISO();
    message.status = m_pModem->GetRecvSMSStatusReport();
    message.reference = m_pModem->GetRecvSMSReferenceNumber();
    message.concatReference = m_pModem->GetRecvSMSConcatReference();
    message.concatPart = m_pModem->GetRecvSMSConcatPart();
    message.concatTotal = m_pModem->GetRecvSMSConcatTotal();
    message.pdu = m_pModem->GetRecvSMSPDU();
    message.storage = m_pModem->GetRecvSMSStorage();
    return message;
}

bool CModemLink::List(std::vector<StoredMessage>& messages) {
    messages.clear();
    if (!m_pModem) {
        return false;
    }
    const int count = m_pModem->DoListSMS();
    if (count < 0) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const bool decoded = m_pModem->SelectListedSMS(i);
        StoredMessage message = Current();
        if (!decoded) {
            message.type = -1;
        }
        messages.push_back(message);
    }
    return true;
}

bool CModemLink::Delete(int index) {
    return m_pModem && m_pModem->DoDeleteSMSAt(index);
}

bool CModemLink::EnableNotifications() {
    return m_pModem && m_pModem->DoEnableNotifications();
}

int CModemLink::Wait(std::uint32_t ms, StoredMessage& report) {
    if (!m_pModem) {
        return -1;
    }
    *m_pIdle = true;
    const int result = m_pModem->DoWaitForNotification(ms);
    *m_pIdle = false;
    // What woke it (or came during an exchange) is taken now: the worker looks at the queue
    // before it waits again.
    char drain[64];
    while (m_wakeRead >= 0 && ::read(m_wakeRead, drain, sizeof drain) > 0) {
    }
    if (result == atsms::NOTIFY_REPORT) {
        report = Current();
    }
    return result;
}

UssdOutcome CModemLink::Ussd(const std::string& code, const std::vector<std::string>& replies) {
    UssdOutcome outcome;
    if (!m_pModem) {
        outcome.error = atsms::ERR_COMPORT_NOT_AVAILABLE;
        return outcome;
    }
    CGSMModem& modem = *m_pModem;
    bool answered = modem.DoSendUSSD(code.c_str());
    for (std::size_t i = 0;; ++i) {
        if (!answered) {
            outcome.error = modem.GetLastError();
            if (modem.GetUSSDStatus() >= 0 && modem.GetUSSDStatus() != atsms::USSD_REPLY_WANTED) {
                outcome.answers.push_back(UssdAnswer{modem.GetUSSDText(), modem.GetUSSDStatus(),
                                                     modem.GetUSSDDataCodingScheme()});
            }
            break;
        }
        outcome.answers.push_back(UssdAnswer{modem.GetUSSDText(), modem.GetUSSDStatus(),
                                             modem.GetUSSDDataCodingScheme()});
        if (i == replies.size() || modem.GetUSSDStatus() != atsms::USSD_REPLY_WANTED) {
            break;
        }
        answered = modem.DoReplyUSSD(replies[i].c_str());
    }
    // A menu left open would hold the modem's USSD session until the network drops it.
    if (modem.GetUSSDStatus() == atsms::USSD_REPLY_WANTED) {
        modem.DoCancelUSSD();
    }
    return outcome;
}

}  // namespace atsms::smsd
