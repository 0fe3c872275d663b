#include "sim/Lines.h"

namespace atsms::sim {

namespace {
constexpr const char* kBlanks = " \t\r\n";
}  // namespace

std::string Trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string::npos) {
        return "";
    }
    std::size_t end = text.find_last_not_of(kBlanks);
    return text.substr(begin, end - begin + 1);
}

bool IsBlankOrComment(const std::string& line) {
    std::string t = Trim(line);
    return t.empty() || t[0] == '#';
}

bool ReadLines(std::istream& in, std::string& error,
               const std::function<bool(const std::string& line, std::string& why)>& take) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (IsBlankOrComment(line)) {
            continue;
        }
        std::string why;
        if (!take(line, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace atsms::sim
