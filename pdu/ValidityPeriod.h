// The relative validity period of an SMS-SUBMIT (TP-VP, 3GPP 23.040 9.2.3.12.1): one octet
// that stands for 5 minutes to 63 weeks in steps that grow with the length.
#ifndef ATSMS_PDU_VALIDITY_PERIOD_H
#define ATSMS_PDU_VALIDITY_PERIOD_H

namespace atsms {

inline constexpr int kShortestValidityMinutes = 5;
inline constexpr int kLongestValidityMinutes = 63 * 7 * 24 * 60;

// The octet whose period is the shortest that is not below minutes: rounded up to the next
// step, 5 minutes for anything shorter, 255 (63 weeks) for anything longer. -1 for a duration
// below one minute, which asks for no validity period.
int RelativeValidityOctet(int minutes);

// The minutes that an octet (0 to 255) stands for.
int RelativeValidityMinutes(int octet);

}  // namespace atsms

#endif
