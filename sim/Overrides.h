// Scripted answers: a file of "COMMAND<TAB>REPLY" lines that take precedence over the
// built-in AT logic, to make the simulator answer like a particular modem.
#ifndef ATSMS_SIM_OVERRIDES_H
#define ATSMS_SIM_OVERRIDES_H

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace atsms::sim {

struct OverrideReply {
    bool raw = false;                // send text as it is, without framing
    std::string text;                // raw: the bytes to send
    std::vector<std::string> lines;  // framed: information lines, then a final result
};

class Overrides {
public:
    // Reads the lines; "#" starts a comment line, blank lines are skipped. The command is
    // matched against the whole command line, case-insensitively; a "*" at its end matches
    // any rest. In REPLY, "\n" separates lines and \r, \t, \\, \xHH are escapes; when its
    // last line is no final result code, "OK" follows. A REPLY of "!raw TEXT" sends TEXT as
    // it is (escapes resolved), "!raw" alone sends nothing. False with error on a bad line.
    bool Load(std::istream& in, std::string& error);
    void Add(const std::string& command, const std::string& reply);

    std::optional<OverrideReply> Find(const std::string& commandLine) const;
    bool Empty() const { return m_aEntries.empty(); }

private:
    struct Entry {
        std::string pattern;  // upper case, without the trailing "*"
        bool prefix = false;
        OverrideReply reply;
    };
    std::vector<Entry> m_aEntries;
};

// True for OK, ERROR, NO CARRIER, BUSY, NO ANSWER, NO DIALTONE, CONNECT..., "+CME ERROR:"
// and "+CMS ERROR:" lines.
bool IsFinalResult(const std::string& line);

}  // namespace atsms::sim

#endif
