// ports [--probe]: the serial devices, and with --probe which of them answer AT.
#include <atsms/GSMModem.h>

#include <algorithm>

#include "cli/Commands.h"
#include "cli/PortChoice.h"
#include "cli/PortDiagnosis.h"
#include "cli/Progress.h"
#include "cli/SerialPorts.h"

namespace atsms::cli {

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
                probe = ProbePort(port.path, g);
            }
            fields.emplace_back("answers_at", probe.answers);
            fields.emplace_back("why", probe.answers ? JsonValue(nullptr) : JsonValue(probe.why));
        }
        output.Record(fields);
    }
    return 0;
}

}  // namespace atsms::cli
