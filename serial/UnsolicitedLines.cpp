#include "serial/UnsolicitedLines.h"

#include <cstring>

namespace atsms {

namespace {

// Prefixes of the unsolicited result codes of GSM 07.07 and 07.05 and of common modems.
constexpr const char* kUnsolicitedPrefixes[] = {
    "+CMTI:",  "+CMT:",  "+CDSI:",  "+CDS:",  "+CBMI:", "+CBM:",  "+CREG:", "+CGREG:",
    "+CEREG:", "+CUSD:", "+CRING:", "+CLIP:", "+CCWA:", "+CIEV:", "+CGEV:", "+QIND:",
    "+STIN:",  "+PACSP", "RING",    "^",      "+CPIN:", "+CFUN:",
};

// Lines that answer only the read form of their command ("+CPIN: READY" after "AT+CPIN?\r"):
// after any other command, "AT+CPIN=..." and "AT+CFUN=1" included, a module such as the
// SIM800 sends them on its own when the SIM or the radio changes state.
constexpr const char* kReadFormOnly[] = {"+CPIN", "+CFUN"};

constexpr const char* kPduPrefixes[] = {"+CMT:", "+CDS:", "+CBM:"};

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The name of an extended command ("+CREG" of "AT+CREG?\r"), empty for any other text.
std::string CommandName(const std::string& command) {
    if (command.size() < 3 || (command[0] != 'A' && command[0] != 'a') ||
        (command[1] != 'T' && command[1] != 't') || (command[2] != '+' && command[2] != '^')) {
        return std::string();
    }
    std::size_t end = 3;
    while (end < command.size() && command[end] != '=' && command[end] != '?' &&
           command[end] != '\r' && command[end] != ';') {
        ++end;
    }
    // In capitals, as modems name their answers, whatever case the command was written in.
    std::string name = command.substr(2, end - 2);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

}  // namespace

bool IsUnsolicitedLine(const std::string& line, const std::string& command) {
    bool known = false;
    for (const char* prefix : kUnsolicitedPrefixes) {
        if (StartsWith(line, prefix)) {
            known = true;
            break;
        }
    }
    if (!known) {
        return false;
    }
    const std::string name = CommandName(command);
    if (name.empty() || line.compare(0, name.size(), name) != 0 ||
        (line.size() != name.size() && line[name.size()] != ':')) {
        return true;
    }
    for (const char* readOnly : kReadFormOnly) {
        if (name == readOnly) {
            return command.compare(2 + name.size(), 1, "?") != 0;
        }
    }
    return false;
}

bool CarriesPduLine(const std::string& line) {
    for (const char* prefix : kPduPrefixes) {
        if (StartsWith(line, prefix)) {
            return true;
        }
    }
    return false;
}

void ExtractUnsolicited(std::string& text, const std::string& command,
                        std::vector<std::string>& out) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            return;
        }
        const bool atLineStart = start == 0 || text[start - 1] == '\n';
        const std::string line = text.substr(start, end - start);
        if (!atLineStart || !IsUnsolicitedLine(line, command)) {
            start = end + 2;
            continue;
        }
        std::size_t stop = end + 2;
        std::string kept = line;
        if (CarriesPduLine(line)) {
            const std::size_t pduEnd = text.find("\r\n", stop);
            if (pduEnd == std::string::npos) {
                return;
            }
            kept += "\r\n" + text.substr(stop, pduEnd - stop);
            stop = pduEnd + 2;
        }
        out.push_back(kept);
        // The empty line in front goes too, so that the text keeps its form.
        std::size_t from = start;
        if (from >= 2 && text.compare(from - 2, 2, "\r\n") == 0 &&
            (from == 2 || text[from - 3] == '\n')) {
            from -= 2;
        }
        text.erase(from, stop - from);
        start = from;
    }
}

std::vector<std::string> UnsolicitedLinesOf(const std::string& text) {
    std::vector<std::string> out;
    std::string rest = text;
    ExtractUnsolicited(rest, std::string(), out);
    return out;
}

}  // namespace atsms
