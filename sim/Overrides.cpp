#include "sim/Overrides.h"

#include <cctype>

#include "sim/Lines.h"
#include "text/Escape.h"
#include "text/Trim.h"

namespace atsms::sim {

namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool IsFinalResult(const std::string& line) {
    static const char* const kFinals[] = {"OK",   "ERROR",     "NO CARRIER",
                                          "BUSY", "NO ANSWER", "NO DIALTONE"};
    for (const char* final : kFinals) {
        if (line == final) {
            return true;
        }
    }
    return StartsWith(line, "CONNECT") || StartsWith(line, "+CME ERROR:") ||
           StartsWith(line, "+CMS ERROR:");
}

void Overrides::Add(const std::string& command, const std::string& reply) {
    Entry entry;
    entry.pattern = Upper(std::string(Trim(command, kBlanksAndLineEnds)));
    if (!entry.pattern.empty() && entry.pattern.back() == '*') {
        entry.prefix = true;
        entry.pattern.pop_back();
    }
    if (StartsWith(reply, "!raw")) {
        entry.reply.raw = true;
        entry.reply.text = Unescape(reply.size() > 5 ? reply.substr(5) : "");
    } else {
        std::string text = reply;
        std::size_t start = 0;
        while (true) {
            std::size_t sep = text.find("\\n", start);
            std::string line =
                Unescape(text.substr(start, sep == std::string::npos ? sep : sep - start));
            if (!line.empty()) {
                entry.reply.lines.push_back(line);
            }
            if (sep == std::string::npos) {
                break;
            }
            start = sep + 2;
        }
        if (entry.reply.lines.empty() || !IsFinalResult(entry.reply.lines.back())) {
            entry.reply.lines.push_back("OK");
        }
    }
    m_aEntries.push_back(entry);
}

bool Overrides::Load(std::istream& in, std::string& error) {
    return ReadLines(in, error, [this](const std::string& line, std::string& why) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos || Trim(line.substr(0, tab), kBlanksAndLineEnds).empty()) {
            why = "expected COMMAND<TAB>REPLY";
            return false;
        }
        Add(line.substr(0, tab), line.substr(tab + 1));
        return true;
    });
}

std::optional<OverrideReply> Overrides::Find(const std::string& commandLine) const {
    std::string key = Upper(std::string(Trim(commandLine, kBlanksAndLineEnds)));
    for (const Entry& entry : m_aEntries) {
        if (entry.prefix ? StartsWith(key, entry.pattern) : key == entry.pattern) {
            return entry.reply;
        }
    }
    return std::nullopt;
}

}  // namespace atsms::sim
