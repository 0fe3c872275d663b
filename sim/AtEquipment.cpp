// Equipment and network commands of the AT interpreter: error reporting, the SIM's codes,
// identity, signal, clock, functionality, operator and registration, character set.
#include "sim/AtInterpreter.h"

#include "sim/AtArguments.h"
#include "sim/AtResultCodes.h"

namespace atsms::sim {

using namespace at;

AtInterpreter::Reply AtInterpreter::DoCmee(const AtCommand& cmd) {
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 2, value)) {
                return Error();
            }
            m_profile.cmee = value;
            return Ok();
        case CommandKind::Read:
            return Ok({"+CMEE: " + std::to_string(m_profile.cmee)});
        case CommandKind::Test:
            return Ok({"+CMEE: (0-2)"});
        case CommandKind::Action:
            m_profile.cmee = 0;
            return Ok();
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoCpin(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Read) {
        if (m_sim.State() == SimState::Blocked) {
            return Cme(kCmeSimFailure);
        }
        return Ok({std::string("+CPIN: ") + SimStateName(m_sim.State())});
    }
    return EnterCode(cmd, &SimCard::EnterCpin);
}

AtInterpreter::Reply AtInterpreter::DoCpin2(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Read) {
        SimState s = m_sim.State();
        return Ok({std::string("+CPIN2: ") +
                   (s == SimState::SimPin2 || s == SimState::SimPuk2 ? SimStateName(s) : "READY")});
    }
    return EnterCode(cmd, &SimCard::EnterCpin2);
}

AtInterpreter::Reply AtInterpreter::EnterCode(const AtCommand& cmd, EnterFunction enter) {
    if (cmd.kind == CommandKind::Test) {
        return Ok();
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    if (args.empty() || args.size() > 2) {
        return Cme(kCmeIncorrectParameters);
    }
    std::optional<std::string> newPin;
    if (args.size() == 2) {
        newPin = args[1];
    }
    int error = (m_sim.*enter)(args[0], newPin);
    return error == 0 ? Ok() : Cme(error);
}

AtInterpreter::Reply AtInterpreter::Identity(const AtCommand& cmd, const std::string& value) {
    if (cmd.kind == CommandKind::Test) {
        return Ok();
    }
    return cmd.kind == CommandKind::Action ? Ok({value}) : Error();
}

AtInterpreter::Reply AtInterpreter::DoManufacturer(const AtCommand& cmd) {
    return Identity(cmd, m_config.manufacturer);
}

AtInterpreter::Reply AtInterpreter::DoModel(const AtCommand& cmd) {
    return Identity(cmd, m_config.model);
}

AtInterpreter::Reply AtInterpreter::DoRevision(const AtCommand& cmd) {
    return Identity(cmd, m_config.revision);
}

AtInterpreter::Reply AtInterpreter::DoSerial(const AtCommand& cmd) {
    return Identity(cmd, m_config.imei);
}

AtInterpreter::Reply AtInterpreter::SimInfo(const AtCommand& cmd, const std::string& line) {
    if (cmd.kind == CommandKind::Test) {
        return Ok();
    }
    if (cmd.kind != CommandKind::Action) {
        return Error();
    }
    if (int error = m_sim.CmeErrorWhileLocked()) {
        return Cme(error);
    }
    return Ok({line});
}

AtInterpreter::Reply AtInterpreter::DoImsi(const AtCommand& cmd) {
    return SimInfo(cmd, m_config.imsi);
}

AtInterpreter::Reply AtInterpreter::DoIccid(const AtCommand& cmd) {
    return SimInfo(cmd, "+CCID: " + m_config.iccid);
}

AtInterpreter::Reply AtInterpreter::DoOwnNumber(const AtCommand& cmd) {
    const std::string& own = m_config.ownNumber;
    return SimInfo(cmd, "+CNUM: \"\"," + Quote(own) + "," + AddressType(own));
}

AtInterpreter::Reply AtInterpreter::DoCapabilities(const AtCommand& cmd) {
    return cmd.kind == CommandKind::Action ? Ok({"+GCAP: +CGSM"}) : Error();
}

AtInterpreter::Reply AtInterpreter::DoSignal(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        return Ok({"+CSQ: (0-31,99),(0-7,99)"});
    }
    if (cmd.kind != CommandKind::Action) {
        return Error();
    }
    return Ok({"+CSQ: " + std::to_string(m_config.rssi) + ",99"});
}

AtInterpreter::Reply AtInterpreter::DoBattery(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        return Ok({"+CBC: (0-3),(0-100)"});
    }
    return cmd.kind == CommandKind::Action ? Ok({"+CBC: 0,100"}) : Error();
}

AtInterpreter::Reply AtInterpreter::DoClock(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Set || cmd.kind == CommandKind::Test) {
        return Ok();  // the simulator keeps the host's time
    }
    if (cmd.kind != CommandKind::Read) {
        return Error();
    }
    Timestamp t = m_clock.WallNow();
    std::string zone = (t.zoneQuarters < 0 ? "-" : "+") + TwoDigits(t.zoneQuarters);
    return Ok({"+CCLK: \"" + TwoDigits(t.year) + "/" + TwoDigits(t.month) + "/" + TwoDigits(t.day) +
               "," + TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second) +
               zone + "\""});
}

AtInterpreter::Reply AtInterpreter::DoFunctionality(const AtCommand& cmd) {
    int value = 0;
    std::vector<std::string> args = SplitArguments(cmd.args);
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CFUN: " + std::to_string(m_nFun)});
        case CommandKind::Test:
            return Ok({"+CFUN: (0,1,4),(0,1)"});
        case CommandKind::Set:
            if (args.empty() || !ParseInt(args[0], value) ||
                (value != 0 && value != 1 && value != 4)) {
                return Cme(kCmeIncorrectParameters);
            }
            m_nFun = value;
            return Ok();
        case CommandKind::Action:
            break;
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoOperator(const AtCommand& cmd) {
    const std::string& numeric = m_config.operatorNumeric;
    if (cmd.kind == CommandKind::Test) {
        return Ok({"+COPS: (2," + Quote(m_config.operatorLong) + "," +
                   Quote(m_config.operatorShort) + "," + Quote(numeric) + "),,(0-4),(0-2)"});
    }
    if (cmd.kind == CommandKind::Read) {
        if (!Registered()) {
            return Ok({"+COPS: " + std::to_string(m_nCopsMode)});
        }
        std::string name = m_nCopsFormat == 0   ? m_config.operatorLong
                           : m_nCopsFormat == 1 ? m_config.operatorShort
                                                : numeric;
        return Ok({"+COPS: " + std::to_string(m_nCopsMode) + "," + std::to_string(m_nCopsFormat) +
                   "," + Quote(name)});
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    int mode = 0;
    int format = m_nCopsFormat;
    if (args.empty() || !ParseIntIn(args[0], 0, 4, mode) ||
        (args.size() > 1 && !args[1].empty() && !ParseIntIn(args[1], 0, 2, format))) {
        return Cme(kCmeIncorrectParameters);
    }
    if (mode == 1 || mode == 4) {
        if (args.size() < 3) {
            return Cme(kCmeIncorrectParameters);
        }
        const std::string& wanted = args[2];
        if (wanted != numeric && wanted != m_config.operatorLong &&
            wanted != m_config.operatorShort) {
            if (mode == 1) {
                return Cme(kCmeNoNetwork);
            }
            mode = 0;  // manual/automatic falls back to automatic
        }
    }
    if (mode != 3) {
        m_nCopsMode = mode == 4 ? 1 : mode;
    }
    m_nCopsFormat = format;
    return Ok();
}

// AT+CREG and AT+CGREG: the setting n and the state (1 registered, home network; 0 not
// searching); with n 2 the location area and cell, as gammu's network information reads them.
AtInterpreter::Reply AtInterpreter::DoRegistration(const AtCommand& cmd) {
    std::string name = cmd.name;  // "+CREG" or "+CGREG"
    bool packet = name == "+CGREG";
    int& setting = packet ? m_nCgreg : m_nCreg;
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 2, value)) {
                return Cme(kCmeIncorrectParameters);
            }
            setting = value;
            return Ok();
        case CommandKind::Read: {
            bool registered = Registered() && (!packet || m_bAttached);
            std::string line =
                name + ": " + std::to_string(setting) + "," + (registered ? "1" : "0");
            if (setting == 2 && registered) {
                line += "," + Quote(m_config.locationArea) + "," + Quote(m_config.cellId);
            }
            return Ok({line});
        }
        case CommandKind::Test:
            return Ok({name + ": (0-2)"});
        case CommandKind::Action:
            break;
    }
    return Error();
}

// AT+CGATT: packet-domain attach; attached while registered unless detached by AT+CGATT=0.
AtInterpreter::Reply AtInterpreter::DoAttach(const AtCommand& cmd) {
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 1, value)) {
                return Cme(kCmeIncorrectParameters);
            }
            if (value == 1 && !Registered()) {
                return Cme(kCmeNoNetwork);
            }
            m_bAttached = value == 1;
            return Ok();
        case CommandKind::Read:
            return Ok({std::string("+CGATT: ") + (Registered() && m_bAttached ? "1" : "0")});
        case CommandKind::Test:
            return Ok({"+CGATT: (0,1)"});
        case CommandKind::Action:
            break;
    }
    return Error();
}

// AT+CLIP: the caller's number with RING; kept, though no call ever comes.
AtInterpreter::Reply AtInterpreter::DoCallerId(const AtCommand& cmd) {
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 1, value)) {
                return Cme(kCmeIncorrectParameters);
            }
            m_nClip = value;
            return Ok();
        case CommandKind::Read:
            return Ok({"+CLIP: " + std::to_string(m_nClip) + ",1"});
        case CommandKind::Test:
            return Ok({"+CLIP: (0,1)"});
        case CommandKind::Action:
            break;
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoCharacterSet(const AtCommand& cmd) {
    static const char* const kSets[] = {"GSM", "IRA", "UCS2", "8859-1", "PCCP437", "HEX"};
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CSCS: " + Quote(m_strCharset)});
        case CommandKind::Test:
            return Ok({"+CSCS: (\"GSM\",\"IRA\",\"UCS2\",\"8859-1\",\"PCCP437\",\"HEX\")"});
        case CommandKind::Set: {
            std::vector<std::string> args = SplitArguments(cmd.args);
            for (const char* set : kSets) {
                if (args.size() == 1 && Upper(args[0]) == set) {
                    m_strCharset = set;
                    return Ok();
                }
            }
            return Cme(kCmeNotSupported);
        }
        case CommandKind::Action:
            break;
    }
    return Error();
}

AtInterpreter::Reply AtInterpreter::DoBaudRate(const AtCommand& cmd) {
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+IPR: 0"});
        case CommandKind::Test:
            return Ok({"+IPR: (0,300,1200,2400,4800,9600,19200,38400,57600,115200)"});
        case CommandKind::Set:
            return Ok();  // a pseudo-terminal runs at any speed
        case CommandKind::Action:
            break;
    }
    return Error();
}

}  // namespace atsms::sim
