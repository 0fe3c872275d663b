#include "text/Decimal.h"

#include <climits>

#include "text/Trim.h"

namespace atsms {

long ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value > (INT_MAX - digit) / 10) {
            value = INT_MAX;
            continue;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool ParseBoundedDecimal(std::string_view text, long long low, long long high, DecimalSign sign,
                         long long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && ((text[0] == '-' && sign != DecimalSign::kNone) ||
                          (text[0] == '+' && sign == DecimalSign::kEither))) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) {
        return false;
    }
    // Accumulated on the negative side, which reaches one further than the positive one.
    long long result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        const int digit = text[i] - '0';
        if (result < (LLONG_MIN + digit) / 10) {
            return false;  // beyond any bound
        }
        result = result * 10 - digit;
    }
    if (!negative) {
        if (result == LLONG_MIN) {
            return false;
        }
        result = -result;
    }
    if (result < low || result > high) {
        return false;
    }
    value = result;
    return true;
}

bool ParseBoundedDecimal(std::string_view text, int low, int high, DecimalSign sign, int& value) {
    long long wide = 0;
    if (!ParseBoundedDecimal(text, static_cast<long long>(low), static_cast<long long>(high), sign,
                             wide)) {
        return false;
    }
    value = static_cast<int>(wide);
    return true;
}

}  // namespace atsms
