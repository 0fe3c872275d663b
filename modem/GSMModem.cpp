// The modem object: settings, the connection and the AT exchange with its error cell.
#include <atsms/GSMModem.h>

#include <cctype>
#include <cstdlib>
#include <new>

#include "modem/ModemExtras.h"
#include "modem/TextUtil.h"
#include "platform/SerialDevice.h"
#include "platform/SystemClock.h"
#include "serial/GSMComPort.h"
#include "serial/UnsolicitedLines.h"
#include "text/Decimal.h"

using atsms::CGSMComPort;

namespace {
constexpr std::uint32_t kDefaultReadTimeoutMs = 10000;
constexpr const char* kDefaultNewPIN = "7395";
constexpr std::uint32_t kDefaultNetworkTimeoutMs = 60000;
// "+CME ERROR: 14": SIM busy, as right after the PIN while the SIM is read.
constexpr std::uint32_t kCmeSimBusy = 14;
constexpr std::uint32_t kBusyBackoffFirstMs = 100;
constexpr std::uint32_t kBusyBackoffMaxMs = 1000;
bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Whether a command refused by a busy SIM may be written again: an AT command that carries
// no SIM code or password, since each wrong one costs one of the SIM's tries.
bool IsRepeatableCommand(const std::string& command) {
    static constexpr const char* kWithCodes[] = {"AT+CPIN=", "AT+CPIN2=", "AT+CLCK=", "AT+CPWD="};
    if (!StartsWithIgnoringCase(command, "AT")) {
        return false;
    }
    for (const char* prefix : kWithCodes) {
        if (StartsWithIgnoringCase(command, prefix)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<atsms::ISerialDevice> CGSMModem::MakeSystemSerialDevice() {
    return atsms::MakeSystemSerialDevice();
}

std::shared_ptr<atsms::IClock> CGSMModem::MakeSystemClock() {
    return std::make_shared<atsms::SystemClock>();
}

CGSMModem::CGSMModem() : CGSMModem(nullptr, nullptr) {}

CGSMModem::CGSMModem(std::shared_ptr<atsms::ISerialDevice> device,
                     std::shared_ptr<atsms::IClock> clock)
    : m_pComPort(nullptr),
      m_pdwLastError(nullptr),
      m_dwReadTimeout(kDefaultReadTimeoutMs),
      m_strNewPIN(kDefaultNewPIN),
      m_nRecvStatusReport(-1),
      m_nRecvReferenceNumber(-1),
      m_bModemReady(false),
      m_pExtras(new (std::nothrow) atsms::CModemExtras) {
    if (!device) {
        device = MakeSystemSerialDevice();
    }
    if (!clock) {
        clock = MakeSystemClock();
    }
    if (m_pExtras) {
        m_pExtras->m_pClock = clock;
    }
    m_pComPort = new (std::nothrow) CGSMComPort(std::move(device), std::move(clock));
    m_pdwLastError = new (std::nothrow) std::uint32_t(atsms::ERR_NONE_YET);
}

CGSMModem::~CGSMModem() {
    delete m_pComPort;
    m_pComPort = nullptr;
    delete m_pdwLastError;
    m_pdwLastError = nullptr;
}

CGSMModem::CGSMModem(CGSMModem&& other) noexcept
    : m_pComPort(other.m_pComPort),
      m_pdwLastError(other.m_pdwLastError),
      m_dwReadTimeout(other.m_dwReadTimeout),
      m_strPIN(std::move(other.m_strPIN)),
      m_strServiceCenterAddress(std::move(other.m_strServiceCenterAddress)),
      m_strNewPIN(std::move(other.m_strNewPIN)),
      m_strRecvTimestamp(std::move(other.m_strRecvTimestamp)),
      m_strRecvServiceCentreTimestamp(std::move(other.m_strRecvServiceCentreTimestamp)),
      m_strRecvSenderPhoneNumber(std::move(other.m_strRecvSenderPhoneNumber)),
      m_strRecvText(std::move(other.m_strRecvText)),
      m_nRecvStatusReport(other.m_nRecvStatusReport),
      m_nRecvReferenceNumber(other.m_nRecvReferenceNumber),
      m_bModemReady(other.m_bModemReady),
      m_pExtras(std::move(other.m_pExtras)) {
    other.m_pComPort = nullptr;
    other.m_pdwLastError = nullptr;
    other.m_bModemReady = false;
}

CGSMModem& CGSMModem::operator=(CGSMModem&& other) noexcept {
    if (this != &other) {
        delete m_pComPort;
        delete m_pdwLastError;
        m_pComPort = other.m_pComPort;
        m_pdwLastError = other.m_pdwLastError;
        other.m_pComPort = nullptr;
        other.m_pdwLastError = nullptr;
        m_dwReadTimeout = other.m_dwReadTimeout;
        m_strPIN = std::move(other.m_strPIN);
        m_strServiceCenterAddress = std::move(other.m_strServiceCenterAddress);
        m_strNewPIN = std::move(other.m_strNewPIN);
        m_strRecvTimestamp = std::move(other.m_strRecvTimestamp);
        m_strRecvServiceCentreTimestamp = std::move(other.m_strRecvServiceCentreTimestamp);
        m_strRecvSenderPhoneNumber = std::move(other.m_strRecvSenderPhoneNumber);
        m_strRecvText = std::move(other.m_strRecvText);
        m_nRecvStatusReport = other.m_nRecvStatusReport;
        m_nRecvReferenceNumber = other.m_nRecvReferenceNumber;
        m_bModemReady = other.m_bModemReady;
        other.m_bModemReady = false;
        m_pExtras = std::move(other.m_pExtras);
    }
    return *this;
}

void CGSMModem::SetComPort(const char* portName, int baudRate, int dataBits, int stopBits,
                           int parity) {
    if (m_pComPort == nullptr) {
        return;
    }
    m_pComPort->m_strPortName = atsms::SafeText(portName);
    m_pComPort->m_nBaudRate = baudRate;
    m_pComPort->m_nDataBits = dataBits;
    m_pComPort->m_nStopBits = stopBits;
    m_pComPort->m_nParity = parity;
}

bool CGSMModem::Connect() {
    // A new connection tries the messages that failed to read in the last one again, and
    // a refusal of a modem that is still starting up is tried again on its first send.
    if (m_pExtras) {
        m_pExtras->m_aUnreadable.clear();
        m_pExtras->m_bSentSinceConnect = false;
        m_pExtras->m_strNotificationInput.clear();
    }
    if (m_pComPort == nullptr || m_pComPort->Open() == 0) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return false;
    }
    if (!DoAT()) {
        // A line that hung up has no modem behind it: the port itself is not available.
        SetLastError(m_pComPort->IsHungUp() ? atsms::ERR_COMPORT_NOT_AVAILABLE
                                            : atsms::ERR_MODEM_NOT_AVAILABLE);
        return false;
    }
    return true;
}

bool CGSMModem::Connect(const char* portName, int baudRate, int dataBits, int stopBits,
                        int parity) {
    if (m_pComPort == nullptr) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return false;
    }
    SetComPort(portName, baudRate, dataBits, stopBits, parity);
    return Connect();
}

bool CGSMModem::Disconnect() {
    if (m_pComPort == nullptr) {
        return true;
    }
    return m_pComPort->Close() != 0;
}

void CGSMModem::SetReadTimeout(std::uint32_t timeoutMs) {
    m_dwReadTimeout = timeoutMs;
}

void CGSMModem::SetPIN(const char* pin) {
    m_strPIN = atsms::SafeText(pin);
    AllowPINEntry();
}

void CGSMModem::SetServiceCenterAddress(const char* address) {
    m_strServiceCenterAddress = atsms::SafeText(address);
}

bool CGSMModem::DoATCommand(const char* command) {
    return DoWriteCommand(atsms::SafeText(command), true);
}

bool CGSMModem::DoWriteCommand(const std::string& text, bool setAsideWaiting) {
    if (m_pComPort == nullptr || !m_pComPort->IsOpen()) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return false;
    }
    if (setAsideWaiting) {
        SetAsideWaitingInput();
    }
    // A modem that stops taking bytes fails the write after the read time limit.
    if (!m_pComPort->Write(reinterpret_cast<const std::uint8_t*>(text.data()),
                           static_cast<std::uint32_t>(text.size()), m_dwReadTimeout)) {
        SetLastError(m_pComPort->IsHungUp() ? atsms::ERR_COMPORT_NOT_AVAILABLE
                                            : atsms::ERR_COMPORT_WRITE);
        return false;
    }
    return true;
}

bool CGSMModem::DoAT() {
    return DoATCommand("AT\r") && DoReadModemAnswer() == ANSWER_OK;
}

_ModemAnswerEnum CGSMModem::DoReadModemAnswer() {
    return DoRetryWhileSIMBusy(DoReadAnswer(m_dwReadTimeout, false));
}

_ModemAnswerEnum CGSMModem::DoReadNetworkAnswer() {
    if (!IsAnswerPaced()) {
        return DoReadModemAnswer();
    }
    return DoRetryWhileSIMBusy(DoReadAnswer(m_pExtras->m_dwNetworkTimeout, false));
}

_ModemAnswerEnum CGSMModem::DoReadAnswer(std::uint32_t timeoutMs, bool untilPrompt) {
    if (m_pComPort == nullptr || !m_pComPort->IsOpen()) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return ANSWER_NONE;
    }
    const int result =
        untilPrompt ? m_pComPort->ReadPrompt(timeoutMs) : m_pComPort->Read(timeoutMs);
    KeepUnsolicitedLines(m_pComPort->TakeUnsolicitedLines());
    if (result >= 0) {
        KeepNotificationsOfAnswer();
    }
    if (result >= 0 && m_pComPort->HasPrompt()) {
        return ANSWER_NONE;
    }
    if (result < 0 && m_pComPort->IsHungUp()) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return ANSWER_NONE;
    }
    if (result == -2) {
        SetLastError(atsms::ERR_COMPORT_TIMEOUT);
        return ANSWER_NONE;
    }
    if (result < 0) {
        SetLastError(atsms::ERR_COMPORT_READ);
        return ANSWER_NONE;
    }
    const _ModemAnswerEnum answer = m_pComPort->GetAnswer();
    switch (answer) {
        case ANSWER_CME_ERROR:
        case ANSWER_CMS_ERROR:
            SetLastError(answer);
            break;
        case ANSWER_CPIN_SIM_PUK:
            SetLastError(atsms::ERR_ENTER_PUK);
            break;
        case ANSWER_CPIN_SIM_PIN2:
            SetLastError(atsms::ERR_ENTER_PIN2);
            break;
        case ANSWER_CPIN_SIM_PUK2:
            SetLastError(atsms::ERR_ENTER_PUK2);
            break;
        case ANSWER_ERROR:
            SetLastError(atsms::ERR_MODEM_ANSWER_ERROR);
            break;
        default:
            break;
    }
    return answer;
}

std::string CGSMModem::DoReadModemAnswerData() {
    const _ModemAnswerEnum answer = DoReadModemAnswer();
    if (answer != ANSWER_OK && answer != ANSWER_OK_NUMERIC) {
        return std::string();
    }
    return atsms::InformationText(GetModemReadBuffer());
}

std::string CGSMModem::GetModemReadBuffer() {
    if (m_pComPort == nullptr || !m_pComPort->IsOpen()) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return std::string();
    }
    return m_pComPort->GetAnswerText();
}

std::string CGSMModem::GetComPortName() const {
    return m_pComPort ? m_pComPort->m_strPortName : std::string();
}

int CGSMModem::GetComPortBaudRate() const {
    return m_pComPort ? m_pComPort->m_nBaudRate : -1;
}

int CGSMModem::GetComPortDataBits() const {
    return m_pComPort ? m_pComPort->m_nDataBits : -1;
}

int CGSMModem::GetComPortParity() const {
    return m_pComPort ? m_pComPort->m_nParity : -1;
}

std::uint32_t CGSMModem::GetLastError() const {
    return m_pdwLastError ? *m_pdwLastError : atsms::ERR_NONE_YET;
}

void CGSMModem::SetLastError(std::uint32_t code) {
    if (m_pdwLastError != nullptr) {
        *m_pdwLastError = code;
    }
}

void CGSMModem::SetLastError(_ModemAnswerEnum answer) {
    if (m_pComPort == nullptr || m_pdwLastError == nullptr) {
        return;
    }
    const char* marker;
    std::uint32_t base;
    std::uint32_t fallback;
    if (answer == ANSWER_CME_ERROR) {
        marker = "+CME ERROR:";
        base = atsms::ERR_CME_BASE;
        fallback = atsms::ERR_CME_BASE + 100;
    } else if (answer == ANSWER_CMS_ERROR) {
        marker = "+CMS ERROR:";
        base = atsms::ERR_CMS_BASE;
        fallback = atsms::ERR_CMS_BASE + 500;
    } else {
        return;
    }
    std::string text = m_pComPort->GetAnswerText();
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) {
        SetLastError(fallback);
        return;
    }
    text.erase(0, at + std::char_traits<char>::length(marker));
    // The line ends in "\r\n", or in "\r" alone after ATV0.
    const std::size_t end = text.find('\r');
    if (end == std::string::npos) {
        SetLastError(fallback);
        return;
    }
    text.erase(end);
    // Reading the number skips the white space in front; what follows the digits does not count.
    SetLastError(base + static_cast<std::uint32_t>(atsms::ParseDecimal(text)));
}

void CGSMModem::Pause(std::uint32_t ms) {
    // Under answer pacing the answers themselves pace the dialogue.
    if (m_pExtras && m_pExtras->m_pClock && m_pExtras->m_nPacing == atsms::PACING_FIXED) {
        m_pExtras->m_pClock->Sleep(ms);
    }
}

void CGSMModem::SetAsideWaitingInput() {
    // A line that the wait for notifications left unfinished is finished by what comes now,
    // so that its rest is not taken for the answer.
    if (m_pExtras && IsAnswerPaced()) {
        m_pComPort->HoldUnfinishedLine(m_pExtras->m_strNotificationInput);
        m_pExtras->m_strNotificationInput.clear();
    }
    const std::string waiting = m_pComPort->TakeWaitingLines();
    if (!waiting.empty()) {
        KeepUnsolicitedLines(atsms::UnsolicitedLinesOf(waiting));
    }
}

void CGSMModem::KeepUnsolicitedLines(std::vector<std::string> lines) {
    if (!m_pExtras) {
        return;
    }
    std::vector<std::string>& kept = m_pExtras->m_aUnsolicitedLines;
    for (std::string& line : lines) {
        if (kept.size() == atsms::CModemExtras::kMaxUnsolicitedLines) {
            kept.erase(kept.begin());
        }
        kept.push_back(std::move(line));
    }
}

void CGSMModem::SetPacing(int pacing) {
    if (pacing != atsms::PACING_FIXED && pacing != atsms::PACING_ANSWER) {
        return;
    }
    if (m_pExtras) {
        m_pExtras->m_nPacing = pacing;
    }
    if (m_pComPort != nullptr) {
        m_pComPort->SetPacing(pacing);
    }
}

int CGSMModem::GetPacing() const {
    return m_pExtras ? m_pExtras->m_nPacing : atsms::PACING_FIXED;
}

void CGSMModem::SetNetworkTimeout(std::uint32_t timeoutMs) {
    if (m_pExtras) {
        m_pExtras->m_dwNetworkTimeout = timeoutMs;
    }
}

std::uint32_t CGSMModem::GetNetworkTimeout() const {
    return m_pExtras ? m_pExtras->m_dwNetworkTimeout : kDefaultNetworkTimeoutMs;
}

bool CGSMModem::IsAnswerPaced() const {
    return m_pExtras && m_pExtras->m_nPacing == atsms::PACING_ANSWER;
}

std::uint32_t CGSMModem::TickCount() const {
    return m_pExtras && m_pExtras->m_pClock ? m_pExtras->m_pClock->GetTickCount() : 0;
}

_ModemAnswerEnum CGSMModem::DoRetryWhileSIMBusy(_ModemAnswerEnum answer) {
    if (!IsAnswerPaced() || m_pComPort == nullptr) {
        return answer;
    }
    const std::vector<std::uint8_t>& written = m_pComPort->GetWriteBuffer();
    const std::string command(written.begin(), written.end());
    if (!IsRepeatableCommand(command)) {
        return answer;
    }
    const std::uint32_t start = TickCount();
    std::uint32_t backoff = kBusyBackoffFirstMs;
    while (answer == ANSWER_CME_ERROR && GetLastError() == atsms::ERR_CME_BASE + kCmeSimBusy) {
        if (TickCount() - start + backoff >= m_dwReadTimeout) {
            break;
        }
        m_pExtras->m_pClock->Sleep(backoff);
        backoff = backoff * 2 > kBusyBackoffMaxMs ? kBusyBackoffMaxMs : backoff * 2;
        if (!DoWriteCommand(command, true)) {
            return ANSWER_NONE;
        }
        const std::uint32_t elapsed = TickCount() - start;
        answer = DoReadAnswer(elapsed < m_dwReadTimeout ? m_dwReadTimeout - elapsed : 0, false);
    }
    return answer;
}

std::vector<std::string> CGSMModem::TakeUnsolicitedLines() {
    std::vector<std::string> lines;
    if (m_pExtras) {
        lines.swap(m_pExtras->m_aUnsolicitedLines);
    }
    return lines;
}

bool CGSMModem::IsSafeArgument(const std::string& value, bool (*hasForm)(const std::string&)) {
    if (!hasForm(value)) {
        SetLastError(atsms::ERR_INVALID_ARGUMENT);
        return false;
    }
    return true;
}

bool CGSMModem::DoQuery(const std::string& command, std::string& info) {
    info.clear();
    if (!DoATCommand(command.c_str())) {
        return false;
    }
    switch (DoReadModemAnswer()) {
        case ANSWER_NONE:
        case ANSWER_CME_ERROR:
        case ANSWER_CMS_ERROR:
        case ANSWER_ERROR:
            return false;
        default:
            break;
    }
    const std::string answer = GetModemReadBuffer();
    if (!atsms::CGSMComPort::HasFinalResult(answer) || answer.find("ERROR") != std::string::npos) {
        SetLastError(atsms::ERR_MODEM_ANSWER_ERROR);
        return false;
    }
    info = atsms::InformationText(answer);
    return true;
}
