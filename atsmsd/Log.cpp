#include "atsmsd/Log.h"

#include <cstdio>

#include "atsmsd/Time.h"

namespace atsms::smsd {

std::string CLog::Text(const std::string& text) const {
    if (m_bVerbose) {
        std::string quoted = "\"";
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                quoted += escape;
            } else {
                quoted += c;
            }
        }
        return quoted + "\"";
    }
    return "(" + std::to_string(text.size()) + " bytes)";
}

void CLog::Write(const char* level, const std::string& event) {
    // One event is one line, whatever it carries, and no control character from a request
    // reaches the terminal that shows the log.
    std::string line = FormatIsoTime(NowMs()) + " " + level + " ";
    for (char c : event) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r') {
            line += ' ';
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            line += escape;
        } else {
            line += c;
        }
    }
    line += '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    m_out << line << std::flush;
}

}  // namespace atsms::smsd
