// Settings of the message service: AT+CSMS, +CMGF, +CSCA, +CPMS, +CNMI, +CSMP, +CSDH, +CMMS,
// and the acknowledgement AT+CNMA.
#include "sim/AtInterpreter.h"

#include <array>
#include <cctype>

#include "sim/AtArguments.h"
#include "sim/AtResultCodes.h"

namespace atsms::sim {

using namespace at;

AtInterpreter::Reply AtInterpreter::DoMessageService(const AtCommand& cmd) {
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CSMS: " + std::to_string(m_nService) + ",1,1,1"});
        case CommandKind::Test:
            return Ok({"+CSMS: (0,1)"});
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 1, value)) {
                return Cms(kCmsNotSupported);
            }
            m_nService = value;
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

// AT+CPMS: the storages to read and delete from, to write and send from, and to receive
// into. Status reports are kept in "SR" only for reading; "MT" is "SM" and "ME" together.
AtInterpreter::Reply AtInterpreter::DoStorage(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        return Ok(
            {"+CPMS: (\"SM\",\"ME\",\"SR\",\"MT\"),(\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\",\"MT\")"});
    }
    if (int error = CmsForLockedSim()) {
        return Cms(error);
    }
    auto slots = [this](MessageMemory memory) {
        const StorageView storage = StorageOf(memory);
        return std::to_string(storage.Used()) + "," + std::to_string(storage.Capacity());
    };
    if (cmd.kind == CommandKind::Read) {
        std::string line = "+CPMS: ";
        for (std::size_t i = 0; i < CPMS_FIELDS; ++i) {
            line +=
                std::string(i ? "," : "") + Quote(MemoryName(m_aCpms[i])) + "," + slots(m_aCpms[i]);
        }
        return Ok({line});
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    if (args.empty() || args.size() > CPMS_FIELDS) {
        return Cms(kCmsNotAllowed);
    }
    std::array<MessageMemory, CPMS_FIELDS> chosen = m_aCpms;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::optional<MessageMemory> memory = ParseMemory(args[i]);
        if (!memory || (*memory == MEM_SR && i != CPMS_READ)) {
            return Cms(kCmsNotAllowed);
        }
        chosen[i] = *memory;
    }
    m_aCpms = chosen;
    std::string line = "+CPMS: ";
    for (std::size_t i = 0; i < CPMS_FIELDS; ++i) {
        line += std::string(i ? "," : "") + slots(m_aCpms[i]);
    }
    return Ok({line});
}

AtInterpreter::Reply AtInterpreter::DoIndications(const AtCommand& cmd) {
    // mode, mt, bm, ds, bfr; ds 2 (stored reports) only where reports are stored.
    const bool direct = m_config.reportStorage == ReportStorage::Direct;
    const int kHigh[CNMI_FIELDS] = {2, 3, 2, direct ? 1 : 2, 1};
    switch (cmd.kind) {
        case CommandKind::Read: {
            std::string text = "+CNMI: ";
            for (std::size_t i = 0; i < m_aCnmi.size(); ++i) {
                text += (i ? "," : "") + std::to_string(m_aCnmi[i]);
            }
            return Ok({text});
        }
        case CommandKind::Test:
            return Ok({std::string("+CNMI: (0-2),(0-3),(0,2),") + (direct ? "(0,1)" : "(0-2)") +
                       ",(0,1)"});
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
            if (m_aCnmi[CNMI_MODE] != 0) {
                // bfr 0 hands the buffered indications over after the answer, 1 drops them.
                if (m_aCnmi[CNMI_BFR] == 0) {
                    for (const Indication& indication : m_aBuffered) {
                        m_strAfterAnswer += FrameIndication(indication);
                    }
                }
                m_aBuffered.clear();
            }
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

// AT+CNMA: the acknowledgement of a "+CDS:" report, expected when AT+CSMS is 1.
AtInterpreter::Reply AtInterpreter::DoAcknowledge(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        return Ok();
    }
    if (cmd.kind == CommandKind::Read) {
        return Error();
    }
    if (m_nService != 1 || m_nUnacknowledged == 0) {
        return Cms(kCmsNoAcknowledgementExpected);
    }
    --m_nUnacknowledged;
    return Ok();
}

}  // namespace atsms::sim
