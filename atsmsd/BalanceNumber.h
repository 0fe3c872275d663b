// The balance in the text of a USSD answer, as a number for the metrics.
#ifndef ATSMS_SMSD_BALANCE_NUMBER_H
#define ATSMS_SMSD_BALANCE_NUMBER_H

#include <optional>
#include <string>

namespace atsms::smsd {

// The number in a balance answer: the first run of digits, with its sign when a minus stands
// right before it, and its decimal part after a "." or ","; where both separators occur in
// the run, the last one is the decimal point and the others group thousands ("1.234,56" and
// "1,234.56" are 1234.56), as is a separator that occurs more than once ("1.234.567").
// Nothing when the text holds no digit.
std::optional<double> BalanceNumber(const std::string& text);

}  // namespace atsms::smsd

#endif
