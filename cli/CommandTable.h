// The commands of atsms, one record each: the name, the operands, the options, the help and
// the function that runs it. A command is one row of the table plus the file that runs it.
#ifndef ATSMS_CLI_COMMANDTABLE_H
#define ATSMS_CLI_COMMANDTABLE_H

#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Secrets.h"

namespace atsms::cli {

// An option of one command.
struct OptionSpec {
    const char* name;  // "--attempts"
    // "N" in the usage line; nullptr for a flag; "[=N]" for a value that may follow "=".
    const char* valueName;
    // Takes the option into the invocation (value is empty for a flag); returns what is
    // wrong with the value, or "".
    std::string (*apply)(const std::string& value, Invocation& invocation);
    // How many of the command's last operands the option stands for (--text-file for TEXT),
    // so that they are not given as well.
    std::size_t standsForOperands = 0;
};

struct CommandSpec {
    const char* name;      // "send", or two words for a group: "pdu encode"
    const char* operands;  // "NUMBER TEXT", "" for none; their number is checked from it
    const char* summary;   // the command's line in the general help
    // Whether it talks to a modem: only then are the SIM codes loaded and checked.
    bool talksToModem;
    std::vector<OptionSpec> options;
    const char* help;  // what follows the usage line in the command's help
    // After the number of operands has been checked: checks their values and takes what
    // comes from them or from the environment into the invocation; returns what is wrong,
    // or "". May be nullptr.
    std::string (*check)(Invocation& invocation, const EnvironmentLookup& environment);
    // Returns the exit status: 0 success, 1 the operation failed, 2 a usage error.
    int (*run)(const Invocation& invocation, const Secrets& secrets, Output& output);
};

// Every command, in the order of the general help.
const std::vector<CommandSpec>& CommandTable();

// The command of that name ("pdu encode"), or nullptr.
const CommandSpec* FindCommand(const std::string& name);

// The number of operands a command takes: the words of its operands.
std::size_t OperandCount(const CommandSpec& command);

}  // namespace atsms::cli

#endif
