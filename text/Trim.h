// Trimming white space off both ends of a text.
#ifndef ATSMS_TEXT_TRIM_H
#define ATSMS_TEXT_TRIM_H

#include <cstddef>
#include <string_view>

namespace atsms {

// Character sets to trim: blank and tab; those and the line ends.
inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";

// The white space that number trimming and hexadecimal reading skip: blank, tab, line ends,
// vertical tab and form feed.
inline bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline std::string_view TrimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsWhiteSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Without the characters of set at either end. The result points into text.
inline std::string_view Trim(std::string_view text, std::string_view set) {
    const std::size_t begin = text.find_first_not_of(set);
    if (begin == std::string_view::npos) {
        return std::string_view();
    }
    return text.substr(begin, text.find_last_not_of(set) - begin + 1);
}

}  // namespace atsms

#endif
