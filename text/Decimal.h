// Reading decimal numbers: leniently like atoi, and strictly within bounds.
#ifndef ATSMS_TEXT_DECIMAL_H
#define ATSMS_TEXT_DECIMAL_H

#include <string_view>

namespace atsms {

// Like atoi: leading white space skipped, one optional sign, then digits up to the first
// other character; 0 without digits. Saturates at INT_MAX (and -INT_MAX) instead of
// overflowing.
long ParseDecimal(std::string_view text);

// Which signs ParseBoundedDecimal accepts in front of the digits.
enum class DecimalSign {
    kNone,       // digits only
    kMinusOnly,  // an optional "-"
    kEither,     // an optional "+" or "-"
};

// The whole of text as a decimal number from low to high: the sign that sign allows, then at
// least one digit and nothing else (no blanks). False, with value left alone, otherwise.
bool ParseBoundedDecimal(std::string_view text, long long low, long long high, DecimalSign sign,
                         long long& value);

// The same into an int; low and high lie within the int range.
bool ParseBoundedDecimal(std::string_view text, int low, int high, DecimalSign sign, int& value);

}  // namespace atsms

#endif
