// Splits the body of an AT command line (what follows "AT") into its commands, by the
// V.250 syntax: basic commands ("E1", "&F", "S3=13", "D...") and extended ones
// ("+CMGS=23", "+CPIN?", "+CMGF=?", "+CGMI") separated by ";".
#ifndef ATSMS_SIM_COMMAND_LINE_H
#define ATSMS_SIM_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

namespace atsms::sim {

enum class CommandKind {
    Action,  // "+CGMI", or a basic command with its number in args ("E1": args "1")
    Read,    // "+CPIN?", "S3?"
    Test,    // "+CMGF=?"
    Set,     // "+CMGF=0", "S3=13": args is what follows "="
};

struct AtCommand {
    std::string name;  // upper case: "E", "&F", "S3", "D", "+CMGS", "^SYSINFO"
    CommandKind kind = CommandKind::Action;
    std::string args;
};

// Empty when the body breaks the syntax (an unknown character, an unterminated string).
std::optional<std::vector<AtCommand>> ParseCommandLine(const std::string& body);

// Splits the arguments of an extended command at the commas outside quotes; each value is
// trimmed, and quotes around a whole value are removed.
std::vector<std::string> SplitArguments(const std::string& args);

}  // namespace atsms::sim

#endif
