// The lines a device family sends of its own accord (DeviceProfile): its start-up lines,
// status lines at intervals and inside answers, and the switch that turns those off.
#include "sim/AtInterpreter.h"

#include "sim/AtArguments.h"

namespace atsms::sim {

using namespace at;

std::string AtInterpreter::BeforeFinal(bool hadInfo) {
    std::string inside;
    inside.swap(m_strHeld);
    const DeviceProfile& device = m_config.device;
    if (hadInfo && m_bDeviceLines && device.insideEvery > 0 &&
        ++m_nAnswersWithInfo % device.insideEvery == 0) {
        inside += Unsolicited(device.insideLine);
    }
    return inside;
}

std::string AtInterpreter::BootLinesAfter(const std::string& line) {
    // The device has started meanwhile: its start-up lines follow the first answer.
    if (!m_bBootPending || Upper(line).find("AT") == std::string::npos) {
        return std::string();
    }
    m_bBootPending = false;
    std::string out;
    for (const std::string& boot : m_config.device.bootLines) {
        out += Unsolicited(boot);
    }
    return out;
}

void AtInterpreter::StartDeviceLines() {
    m_bDeviceLines = true;
    m_aDeviceLinesDue.clear();
    for (const UnsolicitedLine& line : m_config.device.periodicLines) {
        m_aDeviceLinesDue.push_back(m_clock.Now() + line.interval);
    }
}

std::string AtInterpreter::DueDeviceLines() {
    std::string out;
    if (!m_bPlugged || !m_bDeviceLines) {
        return out;
    }
    const Micros now = m_clock.Now();
    const std::vector<UnsolicitedLine>& lines = m_config.device.periodicLines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (m_aDeviceLinesDue[i] <= now) {
            out += Unsolicited(lines[i].line);
            // One line however long the wait: a device does not send a backlog of them.
            m_aDeviceLinesDue[i] = now + lines[i].interval;
        }
    }
    return out;
}

std::optional<Micros> AtInterpreter::NextDeviceLine() const {
    std::optional<Micros> next;
    if (!m_bPlugged || !m_bDeviceLines) {
        return next;
    }
    for (Micros due : m_aDeviceLinesDue) {
        if (!next || due < *next) {
            next = due;
        }
    }
    return next;
}

// AT^CURC (Huawei) and its like: 0 turns the status lines off, 1 on again.
AtInterpreter::Reply AtInterpreter::DoDeviceLines(const AtCommand& cmd) {
    if (cmd.name != m_config.device.linesSwitch) {
        return Error();  // a command of another family
    }
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({cmd.name + ": " + (m_bDeviceLines ? "1" : "0")});
        case CommandKind::Test:
            return Ok({cmd.name + ": (0,1)"});
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 1, value)) {
                return Error();
            }
            if (value == 1 && !m_bDeviceLines) {
                StartDeviceLines();
            }
            m_bDeviceLines = value == 1;
            return Ok();
        case CommandKind::Action:
            break;
    }
    return Error();
}

}  // namespace atsms::sim
