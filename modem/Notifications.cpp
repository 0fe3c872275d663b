// Notifications: switched on with AT+CNMI as the modem offers it, waited for on the line
// without polling, and handled: a stored message or report gives its storage and index, a
// direct status report is decoded and acknowledged where the message service needs it.
#include <atsms/GSMModem.h>

#include <string>
#include <vector>

#include "modem/ModemExtras.h"
#include "modem/NotificationLines.h"
#include "modem/StoredListing.h"
#include "serial/GSMComPort.h"
#include "serial/UnsolicitedLines.h"
#include "text/Trim.h"

namespace {

// The most that is kept of a line that has not ended; beyond it the line is noise.
constexpr std::size_t kMaxPartialInput = 4096;

// The value of field (from 0) of an "AT+CNMI=m,mt,bm,ds,bfr\r" command.
int CommandField(const std::string& command, std::size_t field) {
    std::size_t at = command.find('=');
    for (std::size_t i = 0; i < field && at != std::string::npos; ++i) {
        at = command.find(',', at + 1);
    }
    return at == std::string::npos ? -1 : command[at + 1] - '0';
}

}  // namespace

bool CGSMModem::DoEnableNotifications() {
    if (!m_pExtras || !EnsurePrepared()) {
        return false;
    }
    std::string info;
    std::vector<std::vector<int>> offered;
    if (DoQuery("AT+CNMI=?\r", info)) {
        offered = atsms::OfferedValues(info);
    }
    std::string chosen;
    for (const std::string& command : atsms::NotificationCommands(offered)) {
        if (DoQuery(command, info)) {
            chosen = command;
            break;
        }
    }
    if (chosen.empty()) {
        return false;
    }
    // Message service 1 (phase 2+) wants every directly handed-over report acknowledged.
    int service = 0;
    if (DoQuery("AT+CSMS?\r", info)) {
        service = atsms::MessageServiceOf(info);
    }
    m_pExtras->m_bNotificationsOn = true;
    m_pExtras->m_bReportNeedsAck = CommandField(chosen, 3) == 1 && service == 1;
    m_pExtras->m_strNotificationCommand = chosen;
    return true;
}

int CGSMModem::DoWaitForNotification(std::uint32_t timeoutMs) {
    if (m_pComPort == nullptr || !m_pComPort->IsOpen() || !m_pExtras) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return -1;
    }
    const std::uint32_t start = TickCount();
    // An unfinished line after the last answer begins what is waited for.
    m_pExtras->m_strNotificationInput.insert(0, m_pComPort->TakeUnfinishedLine());
    for (;;) {
        std::vector<std::string>& kept = m_pExtras->m_aUnsolicitedLines;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (atsms::NotificationKindOf(kept[i]) < 0) {
                continue;
            }
            const std::string line = kept[i];
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            const int kind = DoHandleNotification(line);
            if (kind >= 0) {
                return kind;
            }
            --i;
        }
        const std::uint32_t elapsed = TickCount() - start;
        if (elapsed >= timeoutMs) {
            return atsms::NOTIFY_NONE;
        }
        const atsms::WaitResult result = m_pComPort->WaitForInput(timeoutMs - elapsed);
        if (result == atsms::WaitResult::TimedOut) {
            return atsms::NOTIFY_NONE;
        }
        const std::string input =
            result == atsms::WaitResult::Received ? m_pComPort->TakeWaitingInput() : std::string();
        // A wake-up with nothing to read is a line that hung up.
        if (input.empty()) {
            SetLastError(atsms::ERR_COMPORT_READ);
            return -1;
        }
        TakeNotificationsOf(input);
    }
}

void CGSMModem::TakeNotificationsOf(const std::string& input) {
    std::string text = m_pExtras->m_strNotificationInput + input;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            break;
        }
        const std::string line(atsms::Trim(std::string_view(text).substr(pos, end - pos), "\r"));
        if (line.empty()) {
            pos = end + 1;
            continue;
        }
        if (atsms::CarriesPduLine(line)) {
            const std::size_t pduEnd = text.find('\n', end + 1);
            if (pduEnd == std::string::npos) {
                break;  // its PDU line is still on its way
            }
            const std::string pdu(
                atsms::Trim(std::string_view(text).substr(end + 1, pduEnd - end - 1), "\r"));
            KeepUnsolicitedLines({line + "\r\n" + pdu});
            pos = pduEnd + 1;
            continue;
        }
        if (atsms::IsUnsolicitedLine(line, std::string())) {
            KeepUnsolicitedLines({line});
        }
        pos = end + 1;
    }
    text.erase(0, pos);
    if (text.size() > kMaxPartialInput) {
        text.clear();
    }
    m_pExtras->m_strNotificationInput = text;
}

void CGSMModem::KeepNotificationsOfAnswer() {
    if (!m_pExtras || !m_pExtras->m_bNotificationsOn || IsAnswerPaced() || m_pComPort == nullptr) {
        return;
    }
    std::string answer = m_pComPort->GetAnswerText();
    const std::vector<std::uint8_t>& written = m_pComPort->GetWriteBuffer();
    std::vector<std::string> lines;
    atsms::ExtractUnsolicited(answer, std::string(written.begin(), written.end()), lines);
    std::vector<std::string> notifications;
    for (std::string& line : lines) {
        if (atsms::NotificationKindOf(line) >= 0) {
            notifications.push_back(std::move(line));
        }
    }
    KeepUnsolicitedLines(std::move(notifications));
}

int CGSMModem::DoHandleNotification(const std::string& line) {
    const int kind = atsms::NotificationKindOf(line);
    if (kind == atsms::NOTIFY_MESSAGE || kind == atsms::NOTIFY_REPORT_STORED) {
        std::string storage;
        int index = -1;
        if (!atsms::ParseStoredNotification(line, storage, index)) {
            return -1;
        }
        m_pExtras->m_strNotificationStorage = storage;
        m_pExtras->m_nNotificationIndex = index;
        return kind;
    }
    if (kind != atsms::NOTIFY_REPORT) {
        return -1;
    }
    m_pExtras->m_strNotificationStorage.clear();
    m_pExtras->m_nNotificationIndex = -1;
    ClearReceivedFields();
    std::string pdu;
    long tpduOctets = 0;
    const bool whole = atsms::ParseDirectReport(line, pdu, tpduOctets) &&
                       atsms::HoldsWholePDU(pdu, tpduOctets) && DecodeReceivedPDU(pdu) >= 0;
    if (!whole) {
        const std::size_t lineEnd = line.find("\r\n");
        m_pExtras->m_strRecvPDU =
            lineEnd == std::string::npos ? std::string() : line.substr(lineEnd + 2);
        m_pExtras->m_nRecvMessageType = -1;
        SetLastError(atsms::ERR_INVALID_SMS_LENGTH);
    }
    // The report is here, read or not; the acknowledgement keeps the modem from offering it
    // again and again.
    if (m_pExtras->m_bReportNeedsAck) {
        std::string info;
        const std::uint32_t error = GetLastError();
        DoQuery("AT+CNMA\r", info);
        if (!whole) {
            SetLastError(error);
        }
    }
    return kind;
}

std::string CGSMModem::GetNotificationStorage() const {
    return m_pExtras ? m_pExtras->m_strNotificationStorage : std::string();
}

int CGSMModem::GetNotificationIndex() const {
    return m_pExtras ? m_pExtras->m_nNotificationIndex : -1;
}
