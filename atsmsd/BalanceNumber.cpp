#include "atsmsd/BalanceNumber.h"

#include <cstdlib>

namespace atsms::smsd {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> BalanceNumber(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && !IsDigit(text[start])) {
        ++start;
    }
    if (start == text.size()) {
        return std::nullopt;
    }
    const bool negative = start > 0 && text[start - 1] == '-';
    // The run: digits and separators each followed by a digit.
    std::size_t end = start;
    while (end < text.size() &&
           (IsDigit(text[end]) || ((text[end] == '.' || text[end] == ',') &&
                                   end + 1 < text.size() && IsDigit(text[end + 1])))) {
        ++end;
    }
    const std::string run = text.substr(start, end - start);
    const std::size_t last = run.find_last_of(".,");
    std::size_t decimal = std::string::npos;
    if (last != std::string::npos) {
        const bool both = run.find(run[last] == '.' ? ',' : '.') != std::string::npos;
        const bool repeated = run.find(run[last]) != last;
        decimal = both || !repeated ? last : std::string::npos;
    }
    std::string plain;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (IsDigit(run[i])) {
            plain += run[i];
        } else if (i == decimal) {
            plain += '.';
        }
    }
    const double value = std::strtod(plain.c_str(), nullptr);
    return negative ? -value : value;
}

}  // namespace atsms::smsd
