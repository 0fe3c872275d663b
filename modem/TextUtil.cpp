#include "modem/TextUtil.h"

#include <climits>

#include "pdu/HexText.h"

namespace atsms {

namespace {
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
}  // namespace

long ParseDecimal(const std::string& text) {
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

bool HasControlCharacter(const std::string& text) {
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string InformationText(const std::string& answer) {
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find('\n', start);
        if (end == std::string::npos) {
            end = answer.size();
        }
        std::string line = answer.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || StartsWith(line, "^") || StartsWith(line, "+CMTI:") ||
            StartsWith(line, "+CDSI:") || StartsWith(line, "RING")) {
            continue;
        }
        if (line == "OK" || line == "0") {
            return std::string();
        }
        return line;
    }
    return std::string();
}

}  // namespace atsms
