#include "modem/TextUtil.h"

#include "text/Trim.h"

namespace atsms {

namespace {
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The number of decimal digits in a row from start.
std::size_t CountDigits(const std::string& text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    return end - start;
}
}  // namespace

bool IsSimCode(const std::string& text) {
    return CountDigits(text, 0) == text.size();
}

bool IsDialNumber(const std::string& text) {
    const std::size_t start = !text.empty() && text[0] == '+' ? 1 : 0;
    const std::size_t digits = CountDigits(text, start);
    return digits > 0 && start + digits == text.size();
}

bool IsServiceCentreAddress(const std::string& text) {
    if (text.empty() || IsDialNumber(text)) {
        return true;
    }
    if (text[0] != '"') {
        return false;
    }
    const std::size_t close = text.find('"', 1);
    if (close == std::string::npos || !IsDialNumber(text.substr(1, close - 1))) {
        return false;
    }
    if (close + 1 == text.size()) {
        return true;
    }
    const std::size_t typeDigits = CountDigits(text, close + 2);
    return text[close + 1] == ',' && typeDigits >= 1 && typeDigits <= 3 &&
           close + 2 + typeDigits == text.size();
}

bool SplitDestination(const std::string& number, std::string& digits, bool& international) {
    digits.assign(TrimWhiteSpace(number));
    international = !digits.empty() && digits[0] == '+';
    if (international) {
        digits.erase(0, 1);
    }
    return CountDigits(digits, 0) == digits.size();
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
