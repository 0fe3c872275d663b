#include "sim/AtInterpreter.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "sim/AtArguments.h"
#include "sim/AtResultCodes.h"
#include "text/Decimal.h"

namespace atsms::sim {

using namespace at;

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr char kEsc = '\x1B';
constexpr std::size_t kMaxLine = 1024;
constexpr std::size_t kMaxPdu = 2 * (12 + 176) + 16;

}  // namespace

AtInterpreter::AtInterpreter(const ModemConfig& config, Storage& storage, const Clock& clock,
                             const Overrides* overrides)
    : m_config(config),
      m_storage(storage),
      m_me(config.meCapacity),
      m_sr(config.srCapacity),
      m_clock(clock),
      m_pOverrides(overrides),
      m_sim(config.codes, config.simState),
      m_profile(FactoryProfile()),
      m_stored(FactoryProfile()),
      m_strServiceCentre(config.serviceCentre),
      m_strCharset(config.device.startCharset),
      m_aCpms(config.device.startStorages),
      m_nNextReference(((config.firstReference % 256) + 256) % 256),
      m_bBootPending(!config.device.bootLines.empty()) {
    for (const auto& [command, reply] : config.device.answers) {
        m_deviceAnswers.Add(command, reply);
    }
    StartDeviceLines();
}

AtInterpreter::Profile AtInterpreter::FactoryProfile() {
    Profile p;
    p.sregs = {{0, 0},
               {SREG_CARRIAGE_RETURN, 13},
               {SREG_LINE_FEED, 10},
               {SREG_BACKSPACE, 8},
               {6, 2},
               {7, 50},
               {8, 2},
               {10, 14}};
    return p;
}

AtInterpreter::Reply AtInterpreter::Ok(std::vector<std::string> info) {
    Reply r;
    r.info = std::move(info);
    return r;
}

AtInterpreter::Reply AtInterpreter::Error() {
    Reply r;
    r.final = Final::Error;
    return r;
}

AtInterpreter::Reply AtInterpreter::Cme(int code) {
    Reply r;
    r.final = Final::Cme;
    r.code = code;
    return r;
}

AtInterpreter::Reply AtInterpreter::Cms(int code) {
    Reply r;
    r.final = Final::Cms;
    r.code = code;
    return r;
}

// ---------------------------------------------------------------- bytes in, bytes out

std::string AtInterpreter::Receive(const std::string& bytes) {
    std::string out;
    if (!m_bPlugged) {
        return out;
    }
    for (char c : bytes) {
        if (m_prompt) {
            ReceivePromptChar(c, out);
        } else {
            ReceiveCommandChar(c, out);
        }
    }
    out += RunDue();
    return out;
}

void AtInterpreter::ReceiveCommandChar(char c, std::string& out) {
    if (m_profile.echo) {
        out += c;
    }
    if (c == Cr()) {
        std::string line;
        line.swap(m_strLine);
        ExecuteLine(line, out);
        out += m_strAfterAnswer;
        m_strAfterAnswer.clear();
        out += BootLinesAfter(line);
    } else if (c == static_cast<char>(m_profile.sregs[SREG_BACKSPACE])) {
        if (!m_strLine.empty()) {
            m_strLine.pop_back();
        }
    } else if (c == Lf() && m_strLine.empty()) {
        // The line feed that follows a carriage return.
    } else if (m_strLine.size() < kMaxLine) {
        m_strLine += c;
    }
}

void AtInterpreter::ReceivePromptChar(char c, std::string& out) {
    if (c == kCtrlZ) {
        Reply reply = FinishPrompt();
        m_prompt.reset();
        out += FrameInfo(reply.info);
        out += BeforeFinal(!reply.info.empty());
        out += FrameFinal(reply);
        return;
    }
    if (c == kEsc) {
        m_prompt.reset();
        out += FrameFinal(Ok());
        return;
    }
    if (c == '\r' || c == '\n') {
        return;
    }
    if (c == static_cast<char>(m_profile.sregs[SREG_BACKSPACE])) {
        if (!m_prompt->pdu.empty()) {
            m_prompt->pdu.pop_back();
        }
        return;
    }
    if (m_profile.echo) {
        out += c;
    }
    if (m_prompt->pdu.size() < kMaxPdu) {
        m_prompt->pdu += c;
    } else {
        m_prompt->pdu += '?';  // too long: refused when Ctrl-Z comes
        m_prompt->pdu.resize(kMaxPdu + 1);
    }
}

void AtInterpreter::Unplug() {
    Hangup();
    m_bPlugged = false;
}

void AtInterpreter::Plug() {
    if (m_bPlugged) {
        return;
    }
    m_bPlugged = true;
    m_aBuffered.clear();
    m_strHeld.clear();
    m_profile = m_stored;
    m_strCharset = m_config.device.startCharset;
    m_aCnmi.fill(0);
    m_aCpms = m_config.device.startStorages;
    m_bBootPending = !m_config.device.bootLines.empty();
    m_nSendsSinceStart = 0;
    StartDeviceLines();
    m_nService = 0;
    m_nUnacknowledged = 0;
    m_nCopsMode = 0;
    m_nCopsFormat = 0;
    m_nCreg = 0;
    m_nCgreg = 0;
    m_nFun = 1;
    m_bAttached = true;
    m_nClip = 0;
    m_sim.PowerOn();
}

void AtInterpreter::Hangup() {
    m_strLine.clear();
    m_prompt.reset();
}

void AtInterpreter::ExecuteLine(const std::string& line, std::string& out) {
    std::string upper = Upper(line);
    std::size_t at = upper.find("AT");
    if (at == std::string::npos) {
        return;  // a modem ignores a line without the attention prefix
    }
    std::string commandLine = line.substr(at);
    // The user's scripted answers first, then the device family's own.
    std::optional<OverrideReply> scripted =
        m_pOverrides != nullptr ? m_pOverrides->Find(commandLine) : std::nullopt;
    if (!scripted) {
        scripted = m_deviceAnswers.Find(commandLine);
    }
    if (scripted) {
        if (scripted->raw) {
            out += scripted->text;
            return;
        }
        std::vector<std::string> info(scripted->lines.begin(), scripted->lines.end() - 1);
        out += FrameInfo(info);
        const std::string& last = scripted->lines.back();
        if (last == "OK" || last == "ERROR" || last == "NO CARRIER") {
            Reply r;
            r.final = last == "OK" ? Final::Ok : last == "ERROR" ? Final::Error : Final::NoCarrier;
            out += FrameFinal(r);
        } else if (!m_profile.quiet) {
            out += m_profile.verbose ? std::string{Cr(), Lf()} + last + std::string{Cr(), Lf()}
                                     : last + std::string{Cr()};
        }
        return;
    }
    std::optional<std::vector<AtCommand>> commands = ParseCommandLine(commandLine.substr(2));
    if (!commands) {
        out += BeforeFinal(false);
        out += FrameFinal(Error());
        return;
    }
    bool hadInfo = false;
    for (const AtCommand& cmd : *commands) {
        Reply reply = Execute(cmd);
        out += FrameInfo(reply.info);
        hadInfo = hadInfo || !reply.info.empty();
        if (reply.final == Final::Prompt) {
            out += m_profile.verbose ? m_config.device.prompt : std::string("> ");
            return;  // the rest of the line is not executed
        }
        if (reply.final != Final::Ok) {
            out += BeforeFinal(hadInfo);
            out += FrameFinal(reply);
            return;
        }
    }
    out += BeforeFinal(hadInfo);
    out += FrameFinal(Ok());
}

AtInterpreter::Reply AtInterpreter::Execute(const AtCommand& cmd) {
    const std::map<std::string, Handler>& handlers = Handlers();
    std::string name = cmd.name;
    if (name.size() > 1 && name[0] == 'S' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int reg = 0;
        int value = 0;
        if (!ParseBoundedDecimal(std::string_view(name).substr(1), 0, 255, DecimalSign::kNone,
                                 reg)) {
            return Error();
        }
        switch (cmd.kind) {
            case CommandKind::Read: {
                char text[8];
                std::snprintf(text, sizeof text, "%03d", m_profile.sregs[reg]);
                return Ok({text});
            }
            case CommandKind::Set:
                if (!ParseIntIn(cmd.args, 0, 255, value)) {
                    return Error();
                }
                m_profile.sregs[reg] = value;
                return Ok();
            case CommandKind::Test:
                return Ok({"(0-255)"});
            case CommandKind::Action:
                return Ok();
        }
    }
    auto it = handlers.find(name);
    if (it == handlers.end()) {
        return Error();
    }
    return (this->*(it->second))(cmd);
}

// ---------------------------------------------------------------- state helpers

StorageView AtInterpreter::StorageOf(MessageMemory memory) {
    switch (memory) {
        case MEM_ME:
            return StorageView(m_me, MEM_ME);
        case MEM_SR:
            return StorageView(m_sr, MEM_SR);
        case MEM_MT:
            return StorageView(m_storage, MEM_SM, &m_me, MEM_ME);
        case MEM_SM:
        case MEM_COUNT:
            break;
    }
    return StorageView(m_storage, MEM_SM);
}

const Storage& AtInterpreter::Memory(MessageMemory memory) const {
    return memory == MEM_ME ? m_me : memory == MEM_SR ? m_sr : m_storage;
}

void AtInterpreter::ClearStorages() {
    m_storage.Clear();
    m_me.Clear();
    m_sr.Clear();
}

int AtInterpreter::CmsForLockedSim() const {
    switch (m_sim.CmeErrorWhileLocked()) {
        case kCmeSimPinRequired:
            return kCmsSimPinRequired;
        case kCmeSimPukRequired:
            return kCmsSimPukRequired;
        case kCmeSimPin2Required:
            return kCmsSimPin2Required;
        case kCmeSimPuk2Required:
            return kCmsSimPuk2Required;
        case kCmeSimFailure:
            return kCmsSimFailure;
        default:
            return 0;
    }
}

bool AtInterpreter::Registered() const {
    return m_sim.State() == SimState::Ready && m_nCopsMode != 2 && m_nFun == 1;
}

bool AtInterpreter::IsOwnNumber(const std::string& number) const {
    std::string own = StripPlus(m_config.ownNumber);
    return !own.empty() && StripPlus(number) == own;
}

std::optional<AtInterpreter::Reply> AtInterpreter::RefuseUnlessSetWithSim(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        return Ok();
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    if (int error = CmsForLockedSim()) {
        return Cms(error);
    }
    return std::nullopt;
}

}  // namespace atsms::sim
