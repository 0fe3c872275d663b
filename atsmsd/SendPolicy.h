// What becomes of a message whose send failed, by the error: tried again after a pause for
// errors that may pass, failed at once for those that will not, unknown when its PDU may
// have gone out, and the modem stopped when its SIM refuses the PIN.
#ifndef ATSMS_SMSD_SEND_POLICY_H
#define ATSMS_SMSD_SEND_POLICY_H

#include <cstdint>
#include <string>

namespace atsms::smsd {

enum class SendVerdict {
    Retry,      // nothing went out; queued again after a pause
    Fail,       // nothing went out and trying again will not help
    Unknown,    // a PDU was written and no refusal came: it may have gone out
    StopModem,  // the modem cannot send until its configuration changes; queued again
};

// partsSent: the parts the modem accepted before the failure; pduWritten: whether the
// failing part's PDU was written.
SendVerdict JudgeSendFailure(std::uint32_t error, int partsSent, bool pduWritten);

// Whether the error says the modem is gone or its line broke (the port must be opened again).
bool IsConnectionError(std::uint32_t error);

// Whether the error is the SIM's refusal of its PIN or the lack of one: the modem must not be
// given the same PIN again.
bool IsSimLockError(std::uint32_t error);

// The pause before attempt number attempt + 1 (attempt from 1): first, then doubled, at most
// longest.
std::int64_t RetryDelayMs(int attempt, std::int64_t first, std::int64_t longest);

// "+CMS ERROR: 38 (network out of order)" and the like.
std::string DescribeError(std::uint32_t error);

// The code at the head of such a description, as a metric's label: "cms:38", "cme:14",
// "atsms:17"; "other" for a text that does not begin with one.
std::string ErrorCodeOf(const std::string& description);

}  // namespace atsms::smsd

#endif
