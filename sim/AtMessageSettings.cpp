// Settings of the message service: AT+CSMS, +CMGF, +CSCA, +CPMS, +CNMI, +CSMP, +CSDH, +CMMS.
#include "sim/AtInterpreter.h"

#include <cctype>

#include "sim/AtArguments.h"
#include "sim/AtResultCodes.h"

namespace atsms::sim {

using namespace at;

AtInterpreter::Reply AtInterpreter::DoMessageService(const AtCommand& cmd) {
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CSMS: 0,1,1,1"});
        case CommandKind::Test:
            return Ok({"+CSMS: (0,1)"});
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 1, value)) {
                return Cms(kCmsNotSupported);
            }
            return Ok({"+CSMS: 1,1,1"});
        case CommandKind::Action:
            break;
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoMessageFormat(const AtCommand& cmd) {
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CMGF: 0"});
        case CommandKind::Test:
            return Ok({"+CMGF: (0)"});
        case CommandKind::Set:
            if (cmd.args == "0" || cmd.args.empty()) {
                return Ok();
            }
            return Cms(kCmsNotSupported);  // PDU mode only: text mode is refused
        case CommandKind::Action:
            return Ok();
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoServiceCentre(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        return Ok();
    }
    if (int error = CmsForLockedSim()) {
        return Cms(error);
    }
    if (cmd.kind == CommandKind::Read) {
        const std::string& sc = m_strServiceCentre;
        return Ok({"+CSCA: " + Quote(sc) + "," + AddressType(sc)});
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    if (args.empty() || args[0].empty()) {
        return Ok();  // nothing given: the stored address stays
    }
    std::string address = WithAddressType(args[0], args, 1);
    for (std::size_t i = address[0] == '+' ? 1 : 0; i < address.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(address[i]))) {
            return Cms(kCmsInvalidPdu);
        }
    }
    m_strServiceCentre = address;
    return Ok();
}

AtInterpreter::Reply AtInterpreter::DoStorage(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        return Ok({"+CPMS: (\"SM\"),(\"SM\"),(\"SM\")"});
    }
    if (int error = CmsForLockedSim()) {
        return Cms(error);
    }
    std::string used = std::to_string(m_storage.Used());
    std::string total = std::to_string(m_storage.Capacity());
    if (cmd.kind == CommandKind::Read) {
        std::string one = "\"SM\"," + used + "," + total;
        return Ok({"+CPMS: " + one + "," + one + "," + one});
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    if (args.empty() || args.size() > 3) {
        return Cms(kCmsNotAllowed);
    }
    for (const std::string& mem : args) {
        if (Upper(mem) != "SM") {
            return Cms(kCmsNotAllowed);
        }
    }
    std::string pair = used + "," + total;
    return Ok({"+CPMS: " + pair + "," + pair + "," + pair});
}

AtInterpreter::Reply AtInterpreter::DoIndications(const AtCommand& cmd) {
    static const int kHigh[CNMI_FIELDS] = {2, 3, 2, 2, 1};  // mode, mt, bm, ds, bfr
    switch (cmd.kind) {
        case CommandKind::Read: {
            std::string text = "+CNMI: ";
            for (std::size_t i = 0; i < m_aCnmi.size(); ++i) {
                text += (i ? "," : "") + std::to_string(m_aCnmi[i]);
            }
            return Ok({text});
        }
        case CommandKind::Test:
            return Ok({"+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)"});
        case CommandKind::Set: {
            std::vector<std::string> args = SplitArguments(cmd.args);
            if (args.empty() || args.size() > CNMI_FIELDS) {
                return Cms(kCmsNotSupported);
            }
            Cnmi values = m_aCnmi;
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (args[i].empty()) {
                    continue;
                }
                if (!ParseIntIn(args[i], 0, kHigh[i], values[i])) {
                    return Cms(kCmsNotSupported);
                }
            }
            m_aCnmi = values;
            return Ok();
        }
        case CommandKind::Action:
            break;
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoTextParameters(const AtCommand& cmd) {
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CSMP: 17,167,0,0"});
        case CommandKind::Set:
        case CommandKind::Test:
            return Ok();
        case CommandKind::Action:
            break;
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoShowTextHeader(const AtCommand& cmd) {
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CSDH: 0"});
        case CommandKind::Test:
            return Ok({"+CSDH: (0,1)"});
        case CommandKind::Set:
        case CommandKind::Action:
            return Ok();
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoMoreMessages(const AtCommand& cmd) {
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CMMS: " + std::to_string(m_nCmms)});
        case CommandKind::Test:
            return Ok({"+CMMS: (0-2)"});
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 2, value)) {
                return Cms(kCmsNotSupported);
            }
            m_nCmms = value;
            return Ok();
        case CommandKind::Action:
            break;
    }
    return Error();
}

}  // namespace atsms::sim
