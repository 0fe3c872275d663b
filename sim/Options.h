// The command line of atsms-sim.
#ifndef ATSMS_SIM_OPTIONS_H
#define ATSMS_SIM_OPTIONS_H

#include <string>
#include <vector>

#include "sim/AtInterpreter.h"
#include "sim/Faults.h"

namespace atsms::sim {

struct SimOptions {
    ModemConfig modem;
    LineFaults line;
    std::vector<UnsolicitedLine> unsolicited;
    int capacity = 20;
    std::string link;
    std::string control;
    std::string transcript;
    std::string overrides;
    std::vector<std::string> preloadPdu;
    std::vector<std::string> preloadText;
    std::vector<std::string> messages;  // "NUMBER TEXT"
    std::vector<std::string> store;     // control lines that store a message
};

enum class ParseResult { Run, Help, Version, Error };

// args without the program name.
ParseResult ParseOptions(const std::vector<std::string>& args, SimOptions& options,
                         std::string& error);
std::string HelpText();

}  // namespace atsms::sim

#endif
