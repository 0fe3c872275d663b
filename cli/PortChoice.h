// The port of a command when neither --port nor ATSMS_PORT names one: the one serial modem
// that answers AT among the devices atsms ports lists, so that a new user needs no port
// name, and at once a word of what was seen when there is none or more than one.
#ifndef ATSMS_CLI_PORTCHOICE_H
#define ATSMS_CLI_PORTCHOICE_H

#include <functional>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/SerialPorts.h"

namespace atsms::cli {

// What atsms ports --probe tells of one device.
struct ProbeResult {
    bool answers = false;
    std::string why;  // when not: what the tool could tell about the port
};

// Opens the device with the line settings of options and asks AT, within options' time limit
// or a short one of its own.
ProbeResult ProbePort(const std::string& path, const GlobalOptions& options);

struct PortChoice {
    std::string port;     // the device that answers, when it is the only one
    std::string problem;  // otherwise: what was seen, and what to do
};

// The one of ports that answers (asked in their order), or the problem.
PortChoice ChoosePortAmong(const std::vector<SerialPortEntry>& ports,
                           const std::function<bool(const std::string& path)>& answers);

}  // namespace atsms::cli

#endif
