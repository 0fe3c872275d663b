// Settings of the message service: AT+CSMS, +CMGF, +CSCA, +CPMS, +CNMI, +CSMP, +CSDH, +CMMS,
// and the acknowledgement AT+CNMA.
#include "sim/AtInterpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "sim/AtArguments.h"
#include "sim/AtResultCodes.h"
#include "text/Hex.h"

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
        return Ok({"+CSCA: " + Quote(InCharset(sc)) + "," + AddressType(sc)});
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    if (args.empty() || args[0].empty()) {
        return Ok();  // nothing given: the stored address stays
    }
    std::string address = WithAddressType(FromCharset(args[0]), args, 1);
    for (std::size_t i = address[0] == '+' ? 1 : 0; i < address.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(address[i]))) {
            return Cms(kCmsInvalidPdu);
        }
    }
    m_strServiceCentre = address;
    return Ok();
}

// The TE character set applies to string answers: in UCS2 each character is four
// hexadecimal digits ("+49" is "002B00340039"), as 27.007 says of AT+CSCS.
std::string AtInterpreter::InCharset(const std::string& text) const {
    if (m_strCharset != "UCS2") {
        return text;
    }
    std::string hex;
    for (char c : text) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(c) & 0xFFu);
        hex += digits;
    }
    return hex;
}

std::string AtInterpreter::FromCharset(const std::string& text) const {
    if (m_strCharset != "UCS2" || text.size() % 4 != 0) {
        return text;  // not UCS2 hex: checked as it is
    }
    std::string plain;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int unit = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            const int digit = HexDigitValue(text[k]);
            unit = digit < 0 ? 0x10000 : unit * 16 + digit;
        }
        if (unit >= 0x80) {
            return text;
        }
        plain += static_cast<char>(unit);
    }
    return plain;
}

// AT+CPMS: the storages to read and delete from, to write and send from, and to receive
// into, each of those the device takes ("SR" by default only for reading; "MT" is "SM" and
// "ME" together).
AtInterpreter::Reply AtInterpreter::DoStorage(const AtCommand& cmd) {
    const DeviceProfile& device = m_config.device;
    if (cmd.kind == CommandKind::Test) {
        if (!device.storageOffer.empty()) {
            return Ok({device.storageOffer});
        }
        std::string line = "+CPMS: ";
        for (std::size_t i = 0; i < CPMS_FIELDS; ++i) {
            std::string names;
            for (MessageMemory memory : device.storages[i]) {
                names += (names.empty() ? "" : ",") + Quote(MemoryName(memory));
            }
            line += std::string(i ? "," : "") + "(" + names + ")";
        }
        return Ok({line});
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
        const std::vector<MessageMemory>& taken = device.storages[i];
        if (!memory || std::find(taken.begin(), taken.end(), *memory) == taken.end()) {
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
    // mode, mt, bm, ds, bfr as the device offers them; ds 2 (stored reports) only where
    // reports are stored.
    std::array<std::vector<int>, CNMI_FIELDS> offered = m_config.device.indications;
    if (m_config.reportStorage == ReportStorage::Direct) {
        std::vector<int>& ds = offered[CNMI_DS];
        ds.erase(std::remove(ds.begin(), ds.end(), 2), ds.end());
    }
    switch (cmd.kind) {
        case CommandKind::Read: {
            std::string text = "+CNMI: ";
            for (std::size_t i = 0; i < m_aCnmi.size(); ++i) {
                text += (i ? "," : "") + std::to_string(m_aCnmi[i]);
            }
            return Ok({text});
        }
        case CommandKind::Test: {
            std::string text = "+CNMI: ";
            for (std::size_t i = 0; i < CNMI_FIELDS; ++i) {
                text += (i ? "," : "") + OfferedValues(offered[i]);
            }
            return Ok({text});
        }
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
                if (!ParseIntIn(args[i], 0, 9, values[i]) ||
                    std::find(offered[i].begin(), offered[i].end(), values[i]) ==
                        offered[i].end()) {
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
