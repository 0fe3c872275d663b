#include "modem/UssdLines.h"

#include <algorithm>

namespace atsms {

namespace {

constexpr std::string_view kMarker = "+CUSD:";
// The most digits a status or a scheme has; more is no number of the line.
constexpr std::size_t kMaxDigits = 3;

enum class Parse { Whole, Incomplete, Unreadable };

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

void SkipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
}

// Reads up to kMaxDigits digits at pos; false when there is none.
bool ReadNumber(std::string_view text, std::size_t& pos, int& value) {
    std::size_t digits = 0;
    int result = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (++digits > kMaxDigits) {
            return false;
        }
        result = result * 10 + (text[pos] - '0');
        ++pos;
    }
    if (digits == 0) {
        return false;
    }
    value = result;
    return true;
}

// What may follow the string: blanks, then a line end or "," and the scheme's digits and a
// line end. Whole: pos is at the line end; Incomplete: the text ends before it.
Parse ReadTail(std::string_view text, std::size_t& pos, int& dcs) {
    SkipBlanks(text, pos);
    if (pos == text.size()) {
        return Parse::Incomplete;
    }
    if (text[pos] == ',') {
        ++pos;
        SkipBlanks(text, pos);
        if (!ReadNumber(text, pos, dcs)) {
            return pos == text.size() ? Parse::Incomplete : Parse::Unreadable;
        }
        SkipBlanks(text, pos);
        if (pos == text.size()) {
            return Parse::Incomplete;
        }
    }
    return IsLineEnd(text[pos]) ? Parse::Whole : Parse::Unreadable;
}

// The closing quote is the first one that the tail of the line follows, so that a quote
// inside a text menu does not end it.
Parse ReadQuoted(std::string_view text, std::size_t& pos, UssdLine& line) {
    for (std::size_t quote = text.find('"', pos); quote != std::string_view::npos;
         quote = text.find('"', quote + 1)) {
        std::size_t after = quote + 1;
        int dcs = -1;
        const Parse tail = ReadTail(text, after, dcs);
        if (tail == Parse::Unreadable) {
            continue;
        }
        if (tail == Parse::Incomplete) {
            return Parse::Incomplete;
        }
        line.str = std::string(text.substr(pos, quote - pos));
        line.dcs = dcs;
        pos = after;
        return Parse::Whole;
    }
    return Parse::Incomplete;
}

Parse ReadLine(std::string_view text, std::size_t& pos, UssdLine& line) {
    pos += kMarker.size();
    SkipBlanks(text, pos);
    if (pos == text.size()) {
        return Parse::Incomplete;
    }
    if (!ReadNumber(text, pos, line.status)) {
        return pos == text.size() ? Parse::Incomplete : Parse::Unreadable;
    }
    SkipBlanks(text, pos);
    if (pos == text.size()) {
        return Parse::Incomplete;
    }
    if (IsLineEnd(text[pos])) {
        return Parse::Whole;
    }
    if (text[pos] != ',') {
        return Parse::Unreadable;
    }
    ++pos;
    SkipBlanks(text, pos);
    if (pos < text.size() && text[pos] == '"') {
        ++pos;
        return ReadQuoted(text, pos, line);
    }
    // Unquoted: hexadecimal digits up to the scheme or the line end.
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != ',' && !IsLineEnd(text[pos])) {
        ++pos;
    }
    line.str = std::string(text.substr(start, pos - start));
    while (!line.str.empty() && line.str.back() == ' ') {
        line.str.pop_back();
    }
    return ReadTail(text, pos, line.dcs);
}

}  // namespace

UssdSearch FindUssdLine(std::string_view text, UssdLine& line, std::size_t& begin,
                        std::size_t& end) {
    for (std::size_t at = text.find(kMarker); at != std::string_view::npos;
         at = text.find(kMarker, at + 1)) {
        if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') {
            continue;
        }
        UssdLine read;
        std::size_t pos = at;
        const Parse parse = ReadLine(text, pos, read);
        if (parse == Parse::Incomplete) {
            return UssdSearch::Incomplete;
        }
        if (parse == Parse::Unreadable) {
            continue;
        }
        // The line end: "\r\n", or either alone.
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
        }
        if (pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        line = read;
        begin = at;
        end = pos;
        return UssdSearch::Found;
    }
    return UssdSearch::None;
}

std::string CharsetNameOf(const std::string& info) {
    const std::size_t colon = info.find("+CSCS:");
    if (colon == std::string::npos) {
        return std::string();
    }
    // Quoted as 27.007 writes it, or bare.
    std::string name = info.substr(colon + 6);
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

}  // namespace atsms
