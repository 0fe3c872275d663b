#include "sim/AtInterpreter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace atsms::sim {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr char kEsc = '\x1B';
constexpr std::size_t kMaxLine = 1024;
constexpr std::size_t kMaxPdu = 2 * (12 + 176) + 16;
constexpr int kMaxSubmitOctets = 176;
constexpr Micros kRetryWhileFull = std::chrono::seconds(1);

// "+CME ERROR:" numbers this modem gives.
constexpr int kCmeNotSupported = 4;
constexpr int kCmeNoNetwork = 30;
constexpr int kCmeIncorrectParameters = 50;

// "+CMS ERROR:" numbers.
constexpr int kCmsNotAllowed = 302;
constexpr int kCmsNotSupported = 303;
constexpr int kCmsInvalidPdu = 304;
constexpr int kCmsSimFailure = 313;
constexpr int kCmsInvalidIndex = 321;
constexpr int kCmsMemoryFull = 322;

bool ParseInt(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) {
        return false;
    }
    for (std::size_t k = i; k < text.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) {
            return false;
        }
    }
    value = std::atoi(text.c_str());
    return true;
}

bool ParseIntIn(const std::string& text, int low, int high, int& value) {
    return ParseInt(text, value) && value >= low && value <= high;
}

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// The type of address that AT+CSCA? and AT+CNUM show with a number.
const char* AddressType(const std::string& number) {
    return !number.empty() && number[0] == '+' ? "145" : "129";
}

// A number given with its type of address: type 145 (international) at args[typeAt] makes
// a number without "+" international.
std::string WithAddressType(std::string number, const std::vector<std::string>& args,
                            std::size_t typeAt) {
    int type = 0;
    if (args.size() > typeAt && ParseInt(args[typeAt], type) && type == 145 && number[0] != '+') {
        number = "+" + number;
    }
    return number;
}

// "E", "V" and "Q" take 0 or 1; "Z", "&F" and "&W" only 0. No number counts as 0.
bool IsFlagAction(const AtCommand& cmd) {
    return cmd.kind == CommandKind::Action &&
           (cmd.args.empty() || cmd.args == "0" || cmd.args == "1");
}

bool IsProfileAction(const AtCommand& cmd) {
    return cmd.kind == CommandKind::Action && (cmd.args.empty() || cmd.args == "0");
}

std::string StripPlus(const std::string& number) {
    if (!number.empty() && number[0] == '+') {
        return number.substr(1);
    }
    if (number.compare(0, 2, "00") == 0) {
        return number.substr(2);
    }
    return number;
}

std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", std::abs(value) % 100);
    return text;
}

bool IsStatusReportPdu(const std::string& pdu) {
    if (pdu.size() < 2) {
        return false;
    }
    std::size_t smsc = std::strtoul(pdu.substr(0, 2).c_str(), nullptr, 16);
    std::size_t at = 2 + 2 * smsc;
    if (at + 2 > pdu.size()) {
        return false;
    }
    return (std::strtoul(pdu.substr(at, 2).c_str(), nullptr, 16) & 0x03) == 0x02;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

AtInterpreter::AtInterpreter(const ModemConfig& config, Storage& storage, const Clock& clock,
                             const Overrides* overrides)
    : m_config(config),
      m_storage(storage),
      m_clock(clock),
      m_pOverrides(overrides),
      m_sim(config.codes, config.simState),
      m_profile(FactoryProfile()),
      m_stored(FactoryProfile()),
      m_strServiceCentre(config.serviceCentre),
      m_nNextReference(((config.firstReference % 256) + 256) % 256) {}

AtInterpreter::Profile AtInterpreter::FactoryProfile() {
    Profile p;
    p.sregs = {{0, 0}, {3, 13}, {4, 10}, {5, 8}, {6, 2}, {7, 50}, {8, 2}, {10, 14}};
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
    } else if (c == static_cast<char>(m_profile.sregs[5])) {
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
    if (c == static_cast<char>(m_profile.sregs[5])) {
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
    if (m_pOverrides != nullptr) {
        if (std::optional<OverrideReply> reply = m_pOverrides->Find(commandLine)) {
            if (reply->raw) {
                out += reply->text;
                return;
            }
            std::vector<std::string> info(reply->lines.begin(), reply->lines.end() - 1);
            out += FrameInfo(info);
            const std::string& last = reply->lines.back();
            if (last == "OK" || last == "ERROR" || last == "NO CARRIER") {
                Reply r;
                r.final = last == "OK"      ? Final::Ok
                          : last == "ERROR" ? Final::Error
                                            : Final::NoCarrier;
                out += FrameFinal(r);
            } else if (!m_profile.quiet) {
                out += m_profile.verbose ? std::string{Cr(), Lf()} + last + std::string{Cr(), Lf()}
                                         : last + std::string{Cr()};
            }
            return;
        }
    }
    std::optional<std::vector<AtCommand>> commands = ParseCommandLine(commandLine.substr(2));
    if (!commands) {
        out += FrameFinal(Error());
        return;
    }
    for (const AtCommand& cmd : *commands) {
        Reply reply = Execute(cmd);
        out += FrameInfo(reply.info);
        if (reply.final == Final::Prompt) {
            out += m_profile.verbose ? std::string{Cr(), Lf(), '>', ' '} : std::string("> ");
            return;  // the rest of the line is not executed
        }
        if (reply.final != Final::Ok) {
            out += FrameFinal(reply);
            return;
        }
    }
    out += FrameFinal(Ok());
}

AtInterpreter::Reply AtInterpreter::Execute(const AtCommand& cmd) {
    const std::map<std::string, Handler>& handlers = Handlers();
    std::string name = cmd.name;
    if (name.size() > 1 && name[0] == 'S' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int reg = std::atoi(name.c_str() + 1);
        int value = 0;
        if (reg > 255) {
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

const std::map<std::string, AtInterpreter::Handler>& AtInterpreter::Handlers() {
    static const std::map<std::string, Handler> kHandlers = {
        {"E", &AtInterpreter::DoEcho},
        {"V", &AtInterpreter::DoVerbose},
        {"Q", &AtInterpreter::DoQuiet},
        {"Z", &AtInterpreter::DoReset},
        {"&F", &AtInterpreter::DoFactory},
        {"&W", &AtInterpreter::DoStoreProfile},
        {"I", &AtInterpreter::DoIdentify},
        {"H", &AtInterpreter::DoAccept},
        {"L", &AtInterpreter::DoAccept},
        {"M", &AtInterpreter::DoAccept},
        {"X", &AtInterpreter::DoAccept},
        {"&C", &AtInterpreter::DoAccept},
        {"&D", &AtInterpreter::DoAccept},
        {"&K", &AtInterpreter::DoAccept},
        {"&S", &AtInterpreter::DoAccept},
        {"A", &AtInterpreter::DoNoCarrier},
        {"D", &AtInterpreter::DoNoCarrier},
        {"O", &AtInterpreter::DoNoCarrier},
        {"+CMEE", &AtInterpreter::DoCmee},
        {"+CPIN", &AtInterpreter::DoCpin},
        {"+CPIN2", &AtInterpreter::DoCpin2},
        {"+CGMI", &AtInterpreter::DoManufacturer},
        {"+GMI", &AtInterpreter::DoManufacturer},
        {"+CGMM", &AtInterpreter::DoModel},
        {"+GMM", &AtInterpreter::DoModel},
        {"+CGMR", &AtInterpreter::DoRevision},
        {"+GMR", &AtInterpreter::DoRevision},
        {"+CGSN", &AtInterpreter::DoSerial},
        {"+GSN", &AtInterpreter::DoSerial},
        {"+CIMI", &AtInterpreter::DoImsi},
        {"+CNUM", &AtInterpreter::DoOwnNumber},
        {"+GCAP", &AtInterpreter::DoCapabilities},
        {"+CSQ", &AtInterpreter::DoSignal},
        {"+CBC", &AtInterpreter::DoBattery},
        {"+CCLK", &AtInterpreter::DoClock},
        {"+CFUN", &AtInterpreter::DoFunctionality},
        {"+COPS", &AtInterpreter::DoOperator},
        {"+CREG", &AtInterpreter::DoRegistration},
        {"+CGREG", &AtInterpreter::DoRegistration},
        {"+CSCS", &AtInterpreter::DoCharacterSet},
        {"+IPR", &AtInterpreter::DoBaudRate},
        {"+CSMS", &AtInterpreter::DoMessageService},
        {"+CMGF", &AtInterpreter::DoMessageFormat},
        {"+CSCA", &AtInterpreter::DoServiceCentre},
        {"+CPMS", &AtInterpreter::DoStorage},
        {"+CNMI", &AtInterpreter::DoIndications},
        {"+CSMP", &AtInterpreter::DoTextParameters},
        {"+CSDH", &AtInterpreter::DoShowTextHeader},
        {"+CMMS", &AtInterpreter::DoMoreMessages},
        {"+CMGS", &AtInterpreter::DoSendMessage},
        {"+CMGW", &AtInterpreter::DoWriteMessage},
        {"+CMSS", &AtInterpreter::DoSendStored},
        {"+CMGL", &AtInterpreter::DoListMessages},
        {"+CMGR", &AtInterpreter::DoReadMessage},
        {"+CMGD", &AtInterpreter::DoDeleteMessage},
    };
    return kHandlers;
}

// ---------------------------------------------------------------- framing

char AtInterpreter::Cr() const {
    auto it = m_profile.sregs.find(3);
    return static_cast<char>(it == m_profile.sregs.end() ? 13 : it->second);
}

char AtInterpreter::Lf() const {
    auto it = m_profile.sregs.find(4);
    return static_cast<char>(it == m_profile.sregs.end() ? 10 : it->second);
}

std::string AtInterpreter::FrameInfo(const std::vector<std::string>& lines) const {
    if (lines.empty()) {
        return "";
    }
    std::string crlf{Cr(), Lf()};
    std::string text = m_profile.verbose ? crlf : "";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        text += crlf;
    }
    return text;
}

std::string AtInterpreter::FrameFinal(const Reply& reply) const {
    if (m_profile.quiet) {
        return "";
    }
    std::string word;
    int numeric = 0;
    switch (reply.final) {
        case Final::Ok:
            word = "OK";
            numeric = 0;
            break;
        case Final::NoCarrier:
            word = "NO CARRIER";
            numeric = 3;
            break;
        case Final::Error:
        case Final::Prompt:
            word = "ERROR";
            numeric = 4;
            break;
        case Final::Cme:
            if (m_profile.cmee == 0) {
                word = "ERROR";
                numeric = 4;
            } else {
                word = "+CME ERROR: " +
                       (m_profile.cmee == 2 ? CmeText(reply.code) : std::to_string(reply.code));
                numeric = -1;
            }
            break;
        case Final::Cms:
            word = "+CMS ERROR: " + std::to_string(reply.code);
            numeric = -1;
            break;
    }
    if (m_profile.verbose) {
        return std::string{Cr(), Lf()} + word + std::string{Cr(), Lf()};
    }
    return (numeric >= 0 ? std::to_string(numeric) : word) + std::string{Cr()};
}

std::string AtInterpreter::CmeText(int code) const {
    static const std::map<int, const char*> kTexts = {{3, "operation not allowed"},
                                                      {4, "operation not supported"},
                                                      {10, "SIM not inserted"},
                                                      {11, "SIM PIN required"},
                                                      {12, "SIM PUK required"},
                                                      {13, "SIM failure"},
                                                      {16, "incorrect password"},
                                                      {17, "SIM PIN2 required"},
                                                      {18, "SIM PUK2 required"},
                                                      {21, "invalid index"},
                                                      {30, "no network service"},
                                                      {50, "Incorrect parameters"},
                                                      {100, "unknown"}};
    auto it = kTexts.find(code);
    return it == kTexts.end() ? std::to_string(code) : it->second;
}

std::string AtInterpreter::Unsolicited(const std::string& line) const {
    if (!m_profile.verbose) {
        if (line == "RING") {
            return std::string("2") + Cr();
        }
        return line + std::string{Cr(), Lf()};
    }
    return std::string{Cr(), Lf()} + line + std::string{Cr(), Lf()};
}

// ---------------------------------------------------------------- state helpers

int AtInterpreter::CmsForLockedSim() const {
    switch (m_sim.CmeErrorWhileLocked()) {
        case 11:
            return 311;
        case 12:
            return 316;
        case 17:
            return 317;
        case 18:
            return 318;
        case 13:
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

// ---------------------------------------------------------------- messages from the network

std::optional<std::string> AtInterpreter::TryStore(const std::string& pdu, int stat) {
    int index = m_storage.Store(stat, pdu);
    if (index == 0) {
        return std::nullopt;
    }
    bool report = IsStatusReportPdu(pdu);
    int mt = m_aCnmi[1];
    int ds = m_aCnmi[3];
    if (report && ds >= 1) {
        return Unsolicited("+CDSI: \"SM\"," + std::to_string(index));
    }
    if (!report && mt >= 1) {
        return Unsolicited("+CMTI: \"SM\"," + std::to_string(index));
    }
    return std::string();
}

std::string AtInterpreter::Incoming(const std::string& pdu, int stat) {
    Pending p;
    p.due = m_clock.Now();
    p.pdu = Upper(pdu);
    p.stat = stat;
    m_aPending.push_back(p);
    return RunDue();
}

std::string AtInterpreter::IncomingText(const std::string& originator, const std::string& text) {
    return Incoming(
        BuildDeliver(MakeTextDeliver(m_strServiceCentre, originator, text, m_clock.WallNow())));
}

std::string AtInterpreter::IncomingTextRequest(const TextRequest& request) {
    std::vector<DeliverFields> delivers;
    std::string error;
    MakeTextDelivers(request, m_strServiceCentre, m_clock.WallNow(), delivers, error);
    std::string indications;
    for (const DeliverFields& fields : delivers) {
        indications += Incoming(BuildDeliver(fields));
    }
    return indications;
}

std::string AtInterpreter::IncomingStatusReport(int reference, int status,
                                                const std::string& recipient) {
    StatusReportFields fields;
    fields.smsc = m_strServiceCentre;
    fields.reference = reference;
    fields.recipient = recipient;
    fields.serviceCentreTime = m_clock.WallNow();
    fields.dischargeTime = fields.serviceCentreTime;
    fields.status = status;
    return Incoming(BuildStatusReport(fields));
}

std::string AtInterpreter::RunDue() {
    std::string out;
    Micros now = m_clock.Now();
    std::stable_sort(m_aPending.begin(), m_aPending.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    for (Pending& p : m_aPending) {
        if (p.due > now) {
            break;
        }
        if (p.kind == Pending::Kind::Deliver) {
            p.pdu = BuildDeliver(p.deliver);
        } else if (p.kind == Pending::Kind::Report) {
            p.status.dischargeTime = m_clock.WallNow();
            p.pdu = BuildStatusReport(p.status);
        }
        p.kind = Pending::Kind::Pdu;
        if (std::optional<std::string> indication = TryStore(p.pdu, p.stat)) {
            out += *indication;
            p.pdu.clear();
            p.due = Micros::max();  // done; removed below
        } else {
            p.due = now + kRetryWhileFull;  // the network holds it until there is room
        }
    }
    m_aPending.erase(std::remove_if(m_aPending.begin(), m_aPending.end(),
                                    [](const Pending& p) { return p.due == Micros::max(); }),
                     m_aPending.end());
    return out;
}

std::string AtInterpreter::Tick() {
    return RunDue();
}

std::optional<Micros> AtInterpreter::NextEvent() const {
    std::optional<Micros> next;
    for (const Pending& p : m_aPending) {
        if (!next || p.due < *next) {
            next = p.due;
        }
    }
    return next;
}

// ---------------------------------------------------------------- V.250 basics

AtInterpreter::Reply AtInterpreter::SetFlag(const AtCommand& cmd, bool& flag) {
    if (!IsFlagAction(cmd)) {
        return Error();
    }
    flag = cmd.args == "1";
    return Ok();
}

AtInterpreter::Reply AtInterpreter::LoadProfile(const AtCommand& cmd, const Profile& profile) {
    if (!IsProfileAction(cmd)) {
        return Error();
    }
    m_profile = profile;
    m_strCharset = "GSM";
    m_aCnmi = {0, 0, 0, 0, 0};
    return Ok();
}

AtInterpreter::Reply AtInterpreter::DoEcho(const AtCommand& cmd) {
    return SetFlag(cmd, m_profile.echo);
}

AtInterpreter::Reply AtInterpreter::DoVerbose(const AtCommand& cmd) {
    return SetFlag(cmd, m_profile.verbose);
}

AtInterpreter::Reply AtInterpreter::DoQuiet(const AtCommand& cmd) {
    return SetFlag(cmd, m_profile.quiet);
}

AtInterpreter::Reply AtInterpreter::DoReset(const AtCommand& cmd) {
    return LoadProfile(cmd, m_stored);
}

AtInterpreter::Reply AtInterpreter::DoFactory(const AtCommand& cmd) {
    return LoadProfile(cmd, FactoryProfile());
}

AtInterpreter::Reply AtInterpreter::DoStoreProfile(const AtCommand& cmd) {
    if (!IsProfileAction(cmd)) {
        return Error();
    }
    m_stored = m_profile;
    return Ok();
}

AtInterpreter::Reply AtInterpreter::DoIdentify(const AtCommand& cmd) {
    if (cmd.kind != CommandKind::Action) {
        return Error();
    }
    return Ok({m_config.manufacturer, m_config.model, "Revision: " + m_config.revision});
}

AtInterpreter::Reply AtInterpreter::DoAccept(const AtCommand& cmd) {
    return cmd.kind == CommandKind::Action ? Ok() : Error();
}

AtInterpreter::Reply AtInterpreter::DoNoCarrier(const AtCommand&) {
    Reply r;
    r.final = Final::NoCarrier;  // a modem for short messages only: no calls, no data
    return r;
}

// ---------------------------------------------------------------- equipment and network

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
            return Cme(13);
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

AtInterpreter::Reply AtInterpreter::DoRegistration(const AtCommand& cmd) {
    std::string name = cmd.name;  // "+CREG" or "+CGREG"
    int& setting = name == "+CREG" ? m_nCreg : m_nCgreg;
    int value = 0;
    switch (cmd.kind) {
        case CommandKind::Set:
            if (!ParseIntIn(cmd.args, 0, 2, value)) {
                return Cme(kCmeIncorrectParameters);
            }
            setting = value;
            return Ok();
        case CommandKind::Read:
            return Ok({name + ": " + std::to_string(setting) + "," + (Registered() ? "1" : "0")});
        case CommandKind::Test:
            return Ok({name + ": (0-2)"});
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

// ---------------------------------------------------------------- short messages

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
    static const int kHigh[] = {2, 3, 2, 2, 1};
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
            if (args.empty() || args.size() > 5) {
                return Cms(kCmsNotSupported);
            }
            std::vector<int> values = m_aCnmi;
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

const StoredMessage* AtInterpreter::FindIndexed(const std::vector<std::string>& args,
                                                int& index) const {
    if (args.empty() || !ParseInt(args[0], index)) {
        return nullptr;
    }
    return m_storage.Find(index);
}

AtInterpreter::Reply AtInterpreter::DoSendMessage(const AtCommand& cmd) {
    return OpenPrompt(cmd, false);
}

AtInterpreter::Reply AtInterpreter::DoWriteMessage(const AtCommand& cmd) {
    return OpenPrompt(cmd, true);
}

// AT+CMGS=length and AT+CMGW=length[,stat]: the prompt for the PDU.
AtInterpreter::Reply AtInterpreter::OpenPrompt(const AtCommand& cmd, bool write) {
    if (std::optional<Reply> refused = RefuseUnlessSetWithSim(cmd)) {
        return *refused;
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    int length = 0;
    int stat = STAT_STO_UNSENT;
    if (args.empty() || args.size() > (write ? 2 : 1) ||
        !ParseIntIn(args[0], 1, kMaxSubmitOctets, length) ||
        (args.size() == 2 && !ParseIntIn(args[1], 0, 3, stat))) {
        return Cms(kCmsInvalidPdu);
    }
    m_prompt = Prompt{write, length, stat, ""};
    Reply r;
    r.final = Final::Prompt;
    return r;
}

AtInterpreter::Reply AtInterpreter::FinishPrompt() {
    const Prompt& p = *m_prompt;
    if (!p.write) {
        std::optional<SubmitMessage> message = ParseSubmit(p.pdu, p.length);
        if (!message) {
            return Cms(kCmsInvalidPdu);
        }
        Reply r = Send(*message, message->destination);
        if (r.final == Final::Ok) {
            r.info = {"+CMGS: " + std::to_string(r.code)};
            r.code = 0;
        }
        return r;
    }
    bool submit = p.stat == STAT_STO_UNSENT || p.stat == STAT_STO_SENT;
    if (submit ? !ParseSubmit(p.pdu, p.length) : TpduLength(p.pdu) != p.length) {
        return Cms(kCmsInvalidPdu);
    }
    int index = m_storage.Store(p.stat, Upper(p.pdu));
    if (index == 0) {
        return Cms(kCmsMemoryFull);
    }
    return Ok({"+CMGW: " + std::to_string(index)});
}

// One message handed to the network: the reference it gets, the loopback, the status report.
// On success the reply's code holds the reference.
AtInterpreter::Reply AtInterpreter::Send(const SubmitMessage& message, std::string destination) {
    ++m_nSends;
    auto fault = m_config.failSends.find(m_nSends);
    if (fault != m_config.failSends.end()) {
        return Cms(fault->second);
    }
    int reference = m_nNextReference;
    m_nNextReference = (m_nNextReference + 1) % 256;
    Micros now = m_clock.Now();
    Timestamp sent = m_clock.WallNow();

    if (IsOwnNumber(destination)) {
        Pending p;
        p.due = now + m_config.loopbackDelay;
        p.kind = Pending::Kind::Deliver;
        p.deliver.smsc = m_strServiceCentre;
        p.deliver.originator = m_config.ownNumber;
        p.deliver.serviceCentreTime = sent;
        p.deliver.pid = message.pid;
        p.deliver.dcs = message.dcs;
        p.deliver.udhi = message.udhi;
        p.deliver.udl = message.udl;
        p.deliver.userData = message.userData;
        m_aPending.push_back(p);
    }
    if (message.statusReportRequest) {
        Pending p;
        p.due = now + m_config.reportDelay;
        p.kind = Pending::Kind::Report;
        p.status.smsc = m_strServiceCentre;
        p.status.reference = reference;
        p.status.recipient = destination;
        p.status.serviceCentreTime = sent;
        p.status.status = m_config.reportStatus;
        m_aPending.push_back(p);
    }
    Reply r = Ok();
    r.code = reference;
    return r;
}

AtInterpreter::Reply AtInterpreter::DoSendStored(const AtCommand& cmd) {
    if (std::optional<Reply> refused = RefuseUnlessSetWithSim(cmd)) {
        return *refused;
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    int index = 0;
    const StoredMessage* stored = FindIndexed(args, index);
    if (stored == nullptr) {
        return Cms(kCmsInvalidIndex);
    }
    std::optional<SubmitMessage> message = ParseSubmit(stored->pdu, TpduLength(stored->pdu));
    if (!message) {
        return Cms(kCmsNotAllowed);  // not an outgoing message
    }
    std::string destination = message->destination;
    if (args.size() > 1 && !args[1].empty()) {
        destination = WithAddressType(args[1], args, 2);
    }
    Reply r = Send(*message, destination);
    if (r.final != Final::Ok) {
        return r;
    }
    m_storage.SetStat(index, STAT_STO_SENT);
    return Ok({"+CMSS: " + std::to_string(r.code)});
}

AtInterpreter::Reply AtInterpreter::DoListMessages(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        return Ok({"+CMGL: (0-4)"});
    }
    if (cmd.kind != CommandKind::Set && cmd.kind != CommandKind::Action) {
        return Error();
    }
    if (int error = CmsForLockedSim()) {
        return Cms(error);
    }
    int stat = STAT_REC_UNREAD;
    if (cmd.kind == CommandKind::Set && !ParseIntIn(cmd.args, 0, 4, stat)) {
        return Cms(kCmsInvalidPdu);
    }
    std::vector<std::string> lines;
    for (int index : m_storage.List(stat)) {
        const StoredMessage* m = m_storage.Find(index);
        int length = std::max(TpduLength(m->pdu), 0);
        lines.push_back("+CMGL: " + std::to_string(index) + "," + std::to_string(m->stat) + ",," +
                        std::to_string(length));
        lines.push_back(m->pdu);
        if (m->stat == STAT_REC_UNREAD) {
            m_storage.SetStat(index, STAT_REC_READ);
        }
    }
    return Ok(lines);
}

AtInterpreter::Reply AtInterpreter::DoReadMessage(const AtCommand& cmd) {
    if (std::optional<Reply> refused = RefuseUnlessSetWithSim(cmd)) {
        return *refused;
    }
    int index = 0;
    const StoredMessage* m = FindIndexed(SplitArguments(cmd.args), index);
    if (m == nullptr) {
        return Cms(kCmsInvalidIndex);
    }
    std::vector<std::string> lines = {"+CMGR: " + std::to_string(m->stat) + ",," +
                                          std::to_string(std::max(TpduLength(m->pdu), 0)),
                                      m->pdu};
    if (m->stat == STAT_REC_UNREAD) {
        m_storage.SetStat(index, STAT_REC_READ);
    }
    return Ok(lines);
}

AtInterpreter::Reply AtInterpreter::DoDeleteMessage(const AtCommand& cmd) {
    if (cmd.kind == CommandKind::Test) {
        std::string used;
        for (int index : m_storage.List(STAT_ALL)) {
            used += (used.empty() ? "" : ",") + std::to_string(index);
        }
        return Ok({"+CMGD: (" + used + "),(0-4)"});
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    if (int error = CmsForLockedSim()) {
        return Cms(error);
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    int index = 0;
    int flag = 0;
    if (args.empty() || args.size() > 2 || !ParseInt(args[0], index) ||
        (args.size() == 2 && !ParseIntIn(args[1], 0, 4, flag))) {
        return Cms(kCmsInvalidIndex);
    }
    if (flag == 0) {
        return m_storage.Erase(index) ? Ok() : Cms(kCmsInvalidIndex);
    }
    // Bulk deletion: 1 read, 2 read and sent, 3 read, sent and unsent, 4 all.
    for (int i : m_storage.List(STAT_ALL)) {
        int stat = m_storage.Find(i)->stat;
        bool erase = flag == 4 || stat == STAT_REC_READ || (flag >= 2 && stat == STAT_STO_SENT) ||
                     (flag >= 3 && stat == STAT_STO_UNSENT);
        if (erase) {
            m_storage.Erase(i);
        }
    }
    return Ok();
}

}  // namespace atsms::sim
