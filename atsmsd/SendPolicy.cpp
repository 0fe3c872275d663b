#include "atsmsd/SendPolicy.h"

#include <atsms/ErrorCodes.h>
#include <atsms/GSMModem.h>

#include <algorithm>
#include <array>

namespace atsms::smsd {

namespace {

// "+CMS ERROR:" numbers that will not pass: the number, the subscription, the message
// itself. Every other refusal may pass and is tried again: the SIM busy ("+CME ERROR: 14"),
// the network out of order or congested (CMS 38, 41, 42, 47), the SIM busy or no network
// (314, 331, 332), an unknown error (500), a missing prompt, a plain ERROR.
constexpr std::array<std::uint32_t, 7> kLastingCms = {1, 21, 50, 69, 96, 195, 304};

bool IsCms(std::uint32_t error) {
    return error >= atsms::ERR_CMS_BASE && error < atsms::ERR_CMS_BASE + 1000;
}

bool IsCme(std::uint32_t error) {
    return error >= atsms::ERR_CME_BASE && error < atsms::ERR_CME_BASE + 1000;
}

template <std::size_t N>
bool Holds(const std::array<std::uint32_t, N>& list, std::uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool IsConnectionError(std::uint32_t error) {
    return error == atsms::ERR_COMPORT_NOT_AVAILABLE || error == atsms::ERR_MODEM_NOT_AVAILABLE ||
           error == atsms::ERR_COMPORT_WRITE || error == atsms::ERR_COMPORT_READ ||
           error == atsms::ERR_COMPORT_TIMEOUT;
}

bool IsSimLockError(std::uint32_t error) {
    // "+CME ERROR: 16" is the SIM's answer to a wrong PIN, 11 and 12 its requests for the PIN
    // and the PUK.
    return error == atsms::ERR_PIN_REFUSED || error == atsms::ERR_PIN_EMPTY ||
           error == atsms::ERR_ENTER_PUK || error == atsms::ERR_ENTER_PIN2 ||
           error == atsms::ERR_ENTER_PUK2 || error == atsms::ERR_CME_BASE + 11 ||
           error == atsms::ERR_CME_BASE + 12 || error == atsms::ERR_CME_BASE + 16;
}

SendVerdict JudgeSendFailure(std::uint32_t error, int partsSent, bool pduWritten) {
    const bool refused = IsCms(error) || IsCme(error) || error == atsms::ERR_MODEM_ANSWER_ERROR ||
                         error == atsms::ERR_NO_PROMPT || error == atsms::ERR_INVALID_ARGUMENT ||
                         error == atsms::ERR_INVALID_UTF8 || error == atsms::ERR_SMS_TOO_LONG ||
                         IsSimLockError(error);
    if (pduWritten && !refused) {
        return SendVerdict::Unknown;
    }
    // Parts that went out cannot be taken back, and sending the message again would send
    // them twice.
    if (partsSent > 0) {
        return SendVerdict::Fail;
    }
    if (IsSimLockError(error)) {
        return SendVerdict::StopModem;
    }
    if (error == atsms::ERR_INVALID_ARGUMENT || error == atsms::ERR_INVALID_UTF8 ||
        error == atsms::ERR_SMS_TOO_LONG) {
        return SendVerdict::Fail;
    }
    if (IsCms(error) && Holds(kLastingCms, error - atsms::ERR_CMS_BASE)) {
        return SendVerdict::Fail;
    }
    return SendVerdict::Retry;
}

std::int64_t RetryDelayMs(int attempt, std::int64_t first, std::int64_t longest) {
    std::int64_t delay = first;
    for (int i = 1; i < attempt && delay < longest; ++i) {
        delay *= 2;
    }
    return std::min(delay, longest);
}

std::string DescribeError(std::uint32_t error) {
    std::string code;
    if (IsCms(error)) {
        code = "+CMS ERROR: " + std::to_string(error - atsms::ERR_CMS_BASE);
    } else if (IsCme(error)) {
        code = "+CME ERROR: " + std::to_string(error - atsms::ERR_CME_BASE);
    } else {
        code = "error " + std::to_string(error);
    }
    const std::string text = CGSMModem::GetErrorMessage(error);
    return text.empty() ? code : code + " (" + text + ")";
}

std::string ErrorCodeOf(const std::string& description) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"+CMS ERROR: ", "cms:"}, {"+CME ERROR: ", "cme:"}, {"error ", "atsms:"}};
    for (const auto& [head, label] : kinds) {
        const std::size_t length = std::char_traits<char>::length(head);
        if (description.compare(0, length, head) != 0) {
            continue;
        }
        std::size_t end = length;
        while (end < description.size() && end < length + 10 && description[end] >= '0' &&
               description[end] <= '9') {
            ++end;
        }
        if (end > length) {
            return label + description.substr(length, end - length);
        }
    }
    return "other";
}

}  // namespace atsms::smsd
