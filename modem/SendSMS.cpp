// Sending one text message in PDU mode, with retries and the preparation of the modem.
#include <atsms/GSMModem.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "modem/ModemExtras.h"
#include "modem/TextUtil.h"
#include "pdu/SMSPDU.h"
#include "serial/GSMComPort.h"
#include "text/Decimal.h"
#include "text/Hex.h"
#include "text/Trim.h"

namespace {

constexpr std::size_t kMaxTextLength = 160;
// Under fixed pacing the prompt is not read: these pauses give the modem time to ask for
// the PDU and to hand the message to the network.
constexpr std::uint32_t kPromptWaitMs = 2000;
constexpr std::uint32_t kSubmitWaitMs = 5000;
constexpr char kCtrlZ = '\x1A';
constexpr char kEscape = '\x1B';
// "+CMS ERROR: 500" (unknown error) and "330" (service centre address unknown): what some
// modems answer to a first send while they still start up.
constexpr std::uint32_t kCmsUnknownError = 500;
constexpr std::uint32_t kCmsCentreUnknown = 330;
constexpr std::uint32_t kStartupBackoffFirstMs = 250;
constexpr std::uint32_t kStartupBackoffMaxMs = 2000;
// How long the rest of an answer that came late is awaited before the dialogue goes on.
constexpr std::uint32_t kLateAnswerWaitMs = 1000;

}  // namespace

int CGSMModem::DoSendSMS(const char* number, const char* text, bool statusReport,
                         std::uint8_t attempts) {
    for (unsigned attempt = 0; attempt < attempts; ++attempt) {
        if (!m_bModemReady) {
            bool pinFailed = false;
            if (!PrepareModem(&pinFailed)) {
                // A SIM that refuses its code will not accept it on the next attempt
                // either; every other step may succeed when tried again.
                if (pinFailed) {
                    return -1;
                }
                continue;
            }
        }
        const int reference = _DoSendSMS(number, text, statusReport);
        if (reference != -1) {
            m_bModemReady = true;
            return reference;
        }
        m_bModemReady = false;
    }
    return -1;
}

int CGSMModem::_DoSendSMS(const char* number, const char* text, bool statusReport) {
    const std::string message = atsms::SafeText(text);
    if (message.size() > kMaxTextLength) {
        SetLastError(atsms::ERR_SMS_TOO_LONG);
        return -1;
    }
    std::string digits;
    bool international = false;
    if (!atsms::SplitDestination(atsms::SafeText(number), digits, international)) {
        SetLastError(atsms::ERR_INVALID_ARGUMENT);
        return -1;
    }

    atsms::CSMSPDU pdu;
    pdu.m_strPhoneNumber = digits;
    pdu.m_bInternational = international;
    pdu.m_strText = message;
    pdu.m_bStatusReportRequest = statusReport;
    const int tpduLength = pdu.EncodeSubmit();
    return DoSendPDU(pdu.GetPDU(), tpduLength);
}

int CGSMModem::DoSendPDU(const std::string& pdu, int tpduLength) {
    char command[32];
    std::snprintf(command, sizeof command, "AT+CMGS=%d\r", tpduLength);
    const std::string body = pdu + kCtrlZ;
    if (IsAnswerPaced()) {
        return DoSubmitAnswerPaced(command, body);
    }
    if (!DoATCommand(command)) {
        return -1;
    }
    Pause(kPromptWaitMs);
    // The prompt and the echo of the command stay in the input, read with the result.
    if (!DoWriteCommand(body, false)) {
        return -1;
    }
    Pause(kSubmitWaitMs);
    _ModemAnswerEnum answer = ANSWER_NONE;
    return DoReadSendResult(m_dwReadTimeout, answer);
}

int CGSMModem::DoSubmitAnswerPaced(const std::string& command, const std::string& body) {
    const std::uint32_t start = TickCount();
    std::uint32_t backoff = kStartupBackoffFirstMs;
    for (;;) {
        _ModemAnswerEnum answer = ANSWER_NONE;
        const int reference = DoSubmitAtPrompt(command, body, answer);
        if (reference >= 0) {
            m_pExtras->m_bSentSinceConnect = true;
            return reference;
        }
        const std::uint32_t code = GetLastError();
        const bool startingUp = answer == ANSWER_CMS_ERROR && !m_pExtras->m_bSentSinceConnect &&
                                (code == atsms::ERR_CMS_BASE + kCmsUnknownError ||
                                 code == atsms::ERR_CMS_BASE + kCmsCentreUnknown);
        if (!startingUp || TickCount() - start + backoff >= m_pExtras->m_dwNetworkTimeout) {
            return -1;
        }
        m_pExtras->m_pClock->Sleep(backoff);
        backoff = backoff * 2 > kStartupBackoffMaxMs ? kStartupBackoffMaxMs : backoff * 2;
    }
}

int CGSMModem::DoSubmitAtPrompt(const std::string& command, const std::string& body,
                                _ModemAnswerEnum& answer) {
    answer = ANSWER_NONE;
    if (!DoATCommand(command.c_str())) {
        return -1;
    }
    answer = DoReadAnswer(m_dwReadTimeout, true);
    if (!m_pComPort->HasPrompt()) {
        // A line that hung up keeps its own code (1); nothing can be written to it.
        if (!m_pComPort->IsAnswerComplete() && !m_pComPort->IsHungUp()) {
            // The modem may be waiting for the PDU all the same: ESC ends that without
            // sending anything.
            if (DoWriteCommand(std::string(1, kEscape), false)) {
                SetAsideLateAnswer();
            }
            SetLastError(atsms::ERR_NO_PROMPT);
        }
        return -1;
    }
    if (!DoWriteCommand(body, false)) {
        return -1;
    }
    return DoReadSendResult(m_pExtras->m_dwNetworkTimeout, answer);
}

void CGSMModem::SetAsideLateAnswer() {
    // Read up to its final result line, the answer stays out of the next command's answer;
    // only its unsolicited lines and notifications are kept.
    const std::uint32_t code = GetLastError();
    const std::uint32_t limit =
        m_dwReadTimeout < kLateAnswerWaitMs ? m_dwReadTimeout : kLateAnswerWaitMs;
    DoReadAnswer(limit, false);
    SetLastError(code);
}

int CGSMModem::DoReadSendResult(std::uint32_t timeoutMs, _ModemAnswerEnum& answer) {
    answer = DoReadAnswer(timeoutMs, false);
    if (answer == ANSWER_NONE && GetLastError() == atsms::ERR_COMPORT_TIMEOUT) {
        // The message may still be on its way to the network: its result is read before
        // anything else is written, so that it is neither lost nor taken for the answer to
        // the next command, and the message is not sent twice.
        answer = DoReadAnswer(m_dwReadTimeout, false);
    }
    if (answer == ANSWER_NONE) {
        return -1;
    }
    // The echo of the command, the prompt and the echo of the PDU may stand before the
    // result, so the reference is searched for. A "+CMGS:" line means that the network
    // took the message, whatever follows it, an error answer included (its code stays in
    // the cell, which no success clears).
    std::string reply = GetModemReadBuffer();
    if (IsAnswerPaced() && !m_pComPort->IsAnswerComplete() && !m_pComPort->IsHungUp()) {
        SetAsideLateAnswer();
    }
    const std::size_t marker = reply.find("+CMGS:");
    if (answer != ANSWER_CMGS && answer != ANSWER_OK && marker == std::string::npos) {
        return -1;
    }
    if (marker == std::string::npos) {
        SetLastError(atsms::ERR_UNDEFINED_SMS_REFERENCE);
        return -1;
    }
    reply.erase(0, marker + std::strlen("+CMGS:"));
    std::size_t end = reply.find("\r\n");
    if (end == std::string::npos) {
        end = reply.find("OK");
    }
    if (end == std::string::npos) {
        SetLastError(atsms::ERR_INVALID_SMS_REFERENCE);
        return -1;
    }
    reply.erase(end);
    const long reference = atsms::ParseDecimal(reply);
    if (reference < 0) {
        SetLastError(atsms::ERR_INVALID_SMS_REFERENCE);
        return -1;
    }
    return static_cast<int>(reference);
}
