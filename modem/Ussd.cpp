// The USSD dialogue: a code sent, a reply to a session that asks for one, a session ended;
// the network's "+CUSD:" answer waited for before, inside or after the command's OK.
#include <atsms/GSMModem.h>

#include <algorithm>
#include <string>

#include "modem/ModemExtras.h"
#include "modem/TextUtil.h"
#include "modem/UssdLines.h"
#include "pdu/UssdText.h"
#include "serial/GSMComPort.h"
#include "text/Utf8.h"

namespace {

// Beyond this much input without a whole "+CUSD:" line the wait gives up on it.
constexpr std::size_t kMaxUssdInput = 64 * 1024;

bool IsUssdLine(const std::string& line) {
    return line.compare(0, 6, "+CUSD:") == 0;
}

}  // namespace

bool CGSMModem::DoSendUSSD(const char* code) {
    const std::string text = atsms::SafeText(code);
    if (!IsSafeArgument(text, [](const std::string& t) { return atsms::IsUssdCode(t); })) {
        return false;
    }
    if (!m_pExtras) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return false;
    }
    if (!EnsurePrepared()) {
        return false;
    }
    // A modem that does not say keeps the set of 27.007's default, GSM.
    std::string info;
    const std::uint32_t error = GetLastError();
    m_pExtras->m_nUssdCharset = DoQuery("AT+CSCS?\r", info)
                                    ? atsms::CharsetOf(atsms::CharsetNameOf(info))
                                    : atsms::kCharsetGSM;
    SetLastError(error);
    std::string str;
    atsms::EncodeUssdString(text, m_pExtras->m_nUssdCharset, str);
    return DoUSSDExchange("AT+CUSD=1,\"" + str + "\",15\r");
}

bool CGSMModem::DoReplyUSSD(const char* text) {
    if (!m_pExtras) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return false;
    }
    const std::string reply = atsms::SafeText(text);
    std::u32string characters;
    if (!atsms::DecodeUtf8(reply, characters)) {
        SetLastError(atsms::ERR_INVALID_UTF8);
        return false;
    }
    std::string str;
    if (m_pExtras->m_nUssdStatus != atsms::USSD_REPLY_WANTED || reply.empty() ||
        !atsms::EncodeUssdString(reply, m_pExtras->m_nUssdCharset, str)) {
        SetLastError(atsms::ERR_INVALID_ARGUMENT);
        return false;
    }
    return DoUSSDExchange("AT+CUSD=1,\"" + str + "\",15\r");
}

bool CGSMModem::DoCancelUSSD() {
    if (!m_pExtras) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return false;
    }
    std::string info;
    if (!DoQuery("AT+CUSD=2\r", info)) {
        return false;
    }
    m_pExtras->m_strUssdText.clear();
    m_pExtras->m_nUssdStatus = -1;
    m_pExtras->m_nUssdDataCodingScheme = -1;
    return true;
}

bool CGSMModem::DoUSSDExchange(const std::string& command) {
    m_pExtras->m_strUssdText.clear();
    m_pExtras->m_nUssdStatus = -1;
    m_pExtras->m_nUssdDataCodingScheme = -1;
    if (m_pComPort == nullptr || !m_pComPort->IsOpen()) {
        SetLastError(atsms::ERR_COMPORT_NOT_AVAILABLE);
        return false;
    }
    // An answer that came after an earlier wait gave up belongs to that request, not this one.
    SetAsideWaitingInput();
    std::vector<std::string>& kept = m_pExtras->m_aUnsolicitedLines;
    kept.erase(std::remove_if(kept.begin(), kept.end(), IsUssdLine), kept.end());

    const std::uint32_t start = TickCount();
    const std::uint32_t limit = IsAnswerPaced() ? m_pExtras->m_dwNetworkTimeout : m_dwReadTimeout;
    if (!DoWriteCommand(command, false)) {
        return false;
    }
    switch (DoReadNetworkAnswer()) {
        case ANSWER_NONE:
        case ANSWER_ERROR:
        case ANSWER_CME_ERROR:
        case ANSWER_CMS_ERROR:
            return false;
        default:
            break;
    }
    // The line may be in the answer, before or after its OK, or still to come.
    const std::string answer = GetModemReadBuffer();
    std::string later = m_pComPort->TakeUnfinishedLine();
    atsms::UssdLine line;
    std::size_t begin = 0;
    std::size_t end = 0;
    for (;;) {
        const std::string all = answer + later;
        if (atsms::FindUssdLine(all, line, begin, end) == atsms::UssdSearch::Found) {
            // What came after the answer besides the line may hold notifications.
            std::string rest = all.substr(std::max(end, answer.size()));
            if (begin > answer.size()) {
                rest.insert(0, all.substr(answer.size(), begin - answer.size()));
            }
            TakeNotificationsOf(rest);
            break;
        }
        const std::uint32_t elapsed = TickCount() - start;
        atsms::WaitResult waited = atsms::WaitResult::TimedOut;
        if (elapsed < limit && later.size() < kMaxUssdInput) {
            waited = m_pComPort->WaitForInput(limit - elapsed);
        }
        const std::string input =
            waited == atsms::WaitResult::Received ? m_pComPort->TakeWaitingInput() : std::string();
        if (input.empty()) {
            TakeNotificationsOf(later);
            if (waited == atsms::WaitResult::TimedOut) {
                SetLastError(atsms::ERR_USSD_NO_ANSWER);
            } else {
                // A wake-up with nothing to read is a line that hung up.
                SetLastError(m_pComPort->IsHungUp() || waited == atsms::WaitResult::HungUp
                                 ? atsms::ERR_COMPORT_NOT_AVAILABLE
                                 : atsms::ERR_COMPORT_READ);
            }
            return false;
        }
        later += input;
    }
    const atsms::UssdText decoded =
        atsms::DecodeUssdString(line.str, line.dcs, m_pExtras->m_nUssdCharset);
    m_pExtras->m_strUssdText = decoded.text;
    m_pExtras->m_nUssdStatus = line.status;
    m_pExtras->m_nUssdDataCodingScheme = line.dcs;
    if (line.status == atsms::USSD_NOT_SUPPORTED) {
        SetLastError(atsms::ERR_USSD_NOT_SUPPORTED);
        return false;
    }
    if (line.status == atsms::USSD_TIMED_OUT) {
        SetLastError(atsms::ERR_USSD_NO_ANSWER);
        return false;
    }
    return true;
}

std::string CGSMModem::GetUSSDText() const {
    return m_pExtras ? m_pExtras->m_strUssdText : std::string();
}

int CGSMModem::GetUSSDStatus() const {
    return m_pExtras ? m_pExtras->m_nUssdStatus : -1;
}

int CGSMModem::GetUSSDDataCodingScheme() const {
    return m_pExtras ? m_pExtras->m_nUssdDataCodingScheme : -1;
}
