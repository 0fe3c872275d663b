// ports [--probe]: the serial devices, and with --probe which of them answer AT.
#include <atsms/GSMModem.h>

#include <algorithm>

#include "cli/Commands.h"
#include "cli/PortDiagnosis.h"
#include "cli/Progress.h"
#include "cli/SerialPorts.h"

namespace atsms::cli {

namespace {

// Short enough to try every port of a USB stick in a few seconds.
constexpr std::uint32_t kProbeTimeoutMs = 1000;

struct ProbeResult {
    bool answers = false;
    std::string why;  // when not: what the tool could tell about the port
};

ProbeResult Probe(const std::string& path, const GlobalOptions& options) {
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

}  // namespace

int RunPorts(const Invocation& invocation, const Secrets&, Output& output) {
    const GlobalOptions& g = invocation.global;
    std::vector<SerialPortEntry> ports = ListSerialPorts();
    // A port named with --port or ATSMS_PORT is shown (and probed) too, listed or not: a
    // pseudo-terminal or an unusual driver.
    if (!g.portIsDefault) {
        const std::string path = DevicePath(g.port);
        const bool listed = std::any_of(ports.begin(), ports.end(),
                                        [&path](const auto& entry) { return entry.path == path; });
        if (!listed) {
            ports.push_back({path, {}});
        }
    }
    if (ports.empty()) {
        output.Note("no serial devices found");
        return 0;
    }
    for (const SerialPortEntry& port : ports) {
        JsonList names;
        for (const std::string& name : port.byId) {
            names.emplace_back("/dev/serial/by-id/" + name);
        }
        JsonFields fields = {{"port", port.path}, {"by_id", names}};
        if (invocation.probe) {
            ProbeResult probe;
            {
                Progress progress(ProgressWanted(g.json, g.verbose), "asking " + port.path);
                probe = Probe(port.path, g);
            }
            fields.emplace_back("answers_at", probe.answers);
            fields.emplace_back("why", probe.answers ? JsonValue(nullptr) : JsonValue(probe.why));
        }
        output.Record(fields);
    }
    return 0;
}

}  // namespace atsms::cli
