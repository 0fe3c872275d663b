#include "sim/Lines.h"

#include "text/Trim.h"

namespace atsms::sim {

bool IsBlankOrComment(const std::string& line) {
    std::string t(Trim(line, kBlanksAndLineEnds));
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
