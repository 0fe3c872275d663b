#include "cli/PortChoice.h"

#include <atsms/GSMModem.h>

#include "cli/PortDiagnosis.h"

namespace atsms::cli {

namespace {

// Short enough to try every port of a USB stick in a few seconds.
constexpr std::uint32_t kProbeTimeoutMs = 1000;

std::string Listed(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += (text.empty() ? "" : ", ") + path;
    }
    return text;
}

}  // namespace

ProbeResult ProbePort(const std::string& path, const GlobalOptions& options) {
    CGSMModem modem;
    modem.SetPacing(options.pacing);
    modem.SetReadTimeout(options.timeoutMs ? *options.timeoutMs : kProbeTimeoutMs);
    ProbeResult result;
    result.answers = modem.Connect(path.c_str(), options.baudRate, options.dataBits,
                                   options.stopBits, options.parity);
    const std::uint32_t code = modem.GetLastError();
    modem.Disconnect();
    if (!result.answers) {
        GlobalOptions on = options;
        on.port = path;
        on.portIsDefault = false;
        result.why = code == ERR_COMPORT_NOT_AVAILABLE ? WhyPortFailed(on) : "no answer to AT";
    }
    return result;
}

PortChoice ChoosePortAmong(const std::vector<SerialPortEntry>& ports,
                           const std::function<bool(const std::string& path)>& answers) {
    const std::string given = "neither --port nor ATSMS_PORT names a port, and ";
    PortChoice choice;
    if (ports.empty()) {
        choice.problem = given +
                         "atsms ports sees no serial device: give the modem's port with "
                         "--port PORT";
        return choice;
    }
    std::vector<std::string> seen;
    std::vector<std::string> answering;
    for (const SerialPortEntry& port : ports) {
        seen.push_back(port.path);
        if (answers(port.path)) {
            answering.push_back(port.path);
        }
    }
    if (answering.size() == 1) {
        choice.port = answering.front();
    } else if (answering.empty()) {
        choice.problem = given + "none of the serial devices that atsms ports sees answers AT (" +
                         Listed(seen) + "): give the modem's port with --port PORT";
    } else {
        choice.problem = given + "more than one serial device answers AT (" + Listed(answering) +
                         "): choose one with --port PORT";
    }
    return choice;
}

}  // namespace atsms::cli
