#include "sim/Options.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "text/Decimal.h"

namespace atsms::sim {

namespace {

bool AllDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool ToInt(const std::string& text, int low, int high, int& value) {
    return ParseBoundedDecimal(text, low, high, DecimalSign::kNone, value);
}

bool ToMillis(const std::string& text, Micros& value) {
    int ms = 0;
    if (!ToInt(text, 0, 86400000, ms)) {
        return false;
    }
    value = std::chrono::milliseconds(ms);
    return true;
}

bool IsPhoneNumber(const std::string& text) {
    return AllDigits(!text.empty() && text[0] == '+' ? text.substr(1) : text);
}

// "SECONDS:LINE", SECONDS with an optional fraction.
bool ToUnsolicited(const std::string& text, UnsolicitedLine& entry) {
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        return false;
    }
    std::string seconds = text.substr(0, colon);
    char* end = nullptr;
    double value = std::strtod(seconds.c_str(), &end);
    if (end == nullptr || *end != '\0' || !(value >= 0.001) || value > 86400) {
        return false;
    }
    entry.interval = Micros(static_cast<long long>(value * 1e6));
    entry.line = text.substr(colon + 1);
    return true;
}

std::optional<ReportStorage> ParseReportStorage(const std::string& text) {
    if (text == "direct") {
        return ReportStorage::Direct;
    }
    switch (ParseMemory(text).value_or(MEM_COUNT)) {
        case MEM_SM:
            return ReportStorage::Sm;
        case MEM_ME:
            return ReportStorage::Me;
        case MEM_SR:
            return ReportStorage::Sr;
        case MEM_MT:
        case MEM_COUNT:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::string HelpText() {
    return R"(Usage: atsms-sim [OPTION]...
Plays a GSM modem in PDU mode on a pseudo-terminal. Prints the terminal's path as the
first line on standard output and serves until SIGINT or SIGTERM (or "quit" on the
control FIFO).

Device:
  --profile NAME           the device family to play: generic (default), huawei, simcom,
                           quectel, telit, oldphone; the options below change its defaults
                           (see sim/README.md)

Line and files:
  --link PATH              also make PATH a symbolic link to the terminal (removed at exit)
  --control PATH           create a control FIFO at PATH (see sim/README.md)
  --transcript FILE        log every byte in and out, with times, to FILE
  --overrides FILE         scripted answers: lines "COMMAND<TAB>REPLY"

Messages in storage:
  --capacity N             slots of the SIM storage "SM", 1 to 255 (default 20)
  --me-capacity N          slots of the phone storage "ME", 1 to 255 (default 30)
  --sr-capacity N          slots of the status-report storage "SR", 1 to 255 (default 20)
  --report-storage WHERE   where status reports go: SM, ME, SR, or direct (only as "+CDS:");
                           default: with the received messages (AT+CPMS)
  --preload-pdu FILE       store the PDUs of FILE, one "[MEM] [STAT] HEX" per line
  --preload-text FILE      store messages from FILE, one "NUMBER TEXT" per line (UTF-8)
  --sms "NUMBER TEXT"      store one message from NUMBER (may be repeated)
  --store "LINE"           store what the control line LINE stores (deliver, deliver-ucs2,
                           deliver-long, pdu, report), e.g. "deliver-long MyBank TEXT"
                           (may be repeated; see sim/README.md)

Network and sending:
  --own-number NUMBER      the SIM's own number; messages to it come back (default +491710000001)
  --smsc NUMBER            the service centre in AT+CSCA? (default +491710760000)
  --operator MCCMNC        numeric operator of AT+COPS? (default 26201)
  --operator-name NAME     long operator name (default "atsms sim network")
  --operator-short NAME    short operator name (default "atsms")
  --rssi N                 signal quality of AT+CSQ, 0 to 31 or 99 (default 20)
  --first-reference N      message reference of the first send, 0 to 255 (default 1)
  --report-delay MS        store a requested status report after MS (default 3000)
  --report-status N        TP-Status of the status reports, 0 to 255 (default 0, delivered)
  --loopback-delay MS      store a message to the own number after MS (default 0)
  --ussd CODE=TEXT         answer the USSD code with TEXT, e.g. '*100#=Your balance is 5.00
                           EUR'; CODE/REPLY=TEXT answers a reply in the menu of CODE, which
                           then asks for one (CODE/1/2=TEXT deeper); escapes such as \n in
                           TEXT; other codes are not supported (status 4) (may be repeated)
  --ussd-form FORM         how "+CUSD:" writes the text: packed (hexadecimal septets, DCS 15),
                           text (in the TE character set, DCS 15; the default) or ucs2 (DCS 72)
  --ussd-delay MS          the "+CUSD:" answer comes MS after the OK (default 500)

Equipment:
  --manufacturer TEXT      answer of AT+CGMI (default "atsms")
  --model TEXT             answer of AT+CGMM (default "atsms-sim")
  --revision TEXT          answer of AT+CGMR (default "atsms-sim 0.1.0")
  --imei DIGITS            answer of AT+CGSN (default 356938035643809)
  --imsi DIGITS            answer of AT+CIMI (default 262011234567890)
  --iccid DIGITS           answer of AT+CCID (default 89490240001234567894)

SIM codes:
  --pin CODE               the SIM asks for this PIN at start (default: no PIN asked; 1234)
  --puk CODE               PUK (default 12345678)
  --pin2 CODE              PIN2 (default 5678)
  --puk2 CODE              PUK2 (default 87654321)
  --sim-state STATE        state at start: READY, "SIM PIN", "SIM PUK", "SIM PIN2",
                           "SIM PUK2" (also SIM_PIN etc.) or BLOCKED
                           Three wrong PINs (PIN2s) ask for the PUK (PUK2); ten wrong PUKs block.

Faults:
  --silent                 never answer (commands are still carried out)
  --indications-in-answers hold +CMTI, +CDSI and +CDS until the next answer and send them
                           inside it, before its final result
  --delay MS               send every answer MS after it was made
  --slow-line[=US]         a slow line: US microseconds per byte (default 1042, 9600 baud)
  --chunk N                slow line: bytes per chunk (default 8)
  --unsolicited SEC:LINE   send LINE every SEC seconds, e.g. 5:^RSSI:10, 7:RING,
                           "3:+CMTI: \"SM\",1" (may be repeated)
  --fail-send N[:CODE]     answer the N-th send with "+CMS ERROR: CODE" (default 500;
                           may be repeated)

  --help                   show this text
  --version                show the version
)";
}

namespace {

// The profile goes first, whatever its place, so that the other options change its values.
bool ApplyProfile(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name;
        if (args[i] == "--profile" && i + 1 < args.size()) {
            name = args[++i];
        } else if (args[i].compare(0, 10, "--profile=") == 0) {
            name = args[i].substr(10);
        } else {
            continue;
        }
        const DeviceProfile* profile = FindDeviceProfile(name);
        if (profile == nullptr) {
            error = "--profile: expected one of " + DeviceProfileNames() + ", not \"" + name + "\"";
            return false;
        }
        o.modem.UseDevice(*profile);
    }
    return true;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
    if (!ApplyProfile(args, o, error)) {
        return ParseResult::Error;
    }
    bool simStateGiven = false;
    bool pinGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        std::size_t eq = name.find('=');
        if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto bad = [&](const std::string& v, const char* what) {
            error = name + ": " + what + ", not \"" + v + "\"";
            return ParseResult::Error;
        };
        std::string v;
        if (name == "--help" || name == "-h") {
            return ParseResult::Help;
        }
        if (name == "--version") {
            return ParseResult::Version;
        }
        if (name == "--silent") {
            o.line.silent = true;
            continue;
        }
        if (name == "--indications-in-answers") {
            o.modem.indicationsInsideAnswers = true;
            continue;
        }
        if (name == "--slow-line") {
            int us = 1042;
            if (inlineValue && !ToInt(*inlineValue, 1, 1000000, us)) {
                return bad(*inlineValue, "expected microseconds per byte");
            }
            o.line.byteTime = Micros(us);
            continue;
        }
        if (!value(v)) {
            return ParseResult::Error;
        }
        int n = 0;
        if (name == "--profile") {
            // applied above
        } else if (name == "--link") {
            o.link = v;
        } else if (name == "--control") {
            o.control = v;
        } else if (name == "--transcript") {
            o.transcript = v;
        } else if (name == "--overrides") {
            o.overrides = v;
        } else if (name == "--preload-pdu") {
            o.preloadPdu.push_back(v);
        } else if (name == "--preload-text") {
            o.preloadText.push_back(v);
        } else if (name == "--sms") {
            o.messages.push_back(v);
        } else if (name == "--store") {
            o.store.push_back(v);
        } else if (name == "--capacity") {
            if (!ToInt(v, 1, 255, o.capacity)) {
                return bad(v, "expected 1 to 255");
            }
        } else if (name == "--me-capacity") {
            if (!ToInt(v, 1, 255, o.modem.meCapacity)) {
                return bad(v, "expected 1 to 255");
            }
        } else if (name == "--sr-capacity") {
            if (!ToInt(v, 1, 255, o.modem.srCapacity)) {
                return bad(v, "expected 1 to 255");
            }
        } else if (name == "--report-storage") {
            std::optional<ReportStorage> where = ParseReportStorage(v);
            if (!where) {
                return bad(v, "expected SM, ME, SR or direct");
            }
            o.modem.reportStorage = *where;
        } else if (name == "--own-number") {
            if (!IsPhoneNumber(v)) {
                return bad(v, "expected digits with an optional +");
            }
            o.modem.ownNumber = v;
        } else if (name == "--smsc") {
            if (!IsPhoneNumber(v)) {
                return bad(v, "expected digits with an optional +");
            }
            o.modem.serviceCentre = v;
        } else if (name == "--operator") {
            if (!AllDigits(v) || v.size() < 5 || v.size() > 6) {
                return bad(v, "expected 5 or 6 digits");
            }
            o.modem.operatorNumeric = v;
        } else if (name == "--operator-name") {
            o.modem.operatorLong = v;
        } else if (name == "--operator-short") {
            o.modem.operatorShort = v;
        } else if (name == "--rssi") {
            if (!ToInt(v, 0, 99, n) || (n > 31 && n != 99)) {
                return bad(v, "expected 0 to 31 or 99");
            }
            o.modem.rssi = n;
        } else if (name == "--first-reference") {
            if (!ToInt(v, 0, 255, o.modem.firstReference)) {
                return bad(v, "expected 0 to 255");
            }
        } else if (name == "--report-delay") {
            if (!ToMillis(v, o.modem.reportDelay)) {
                return bad(v, "expected milliseconds");
            }
        } else if (name == "--report-status") {
            if (!ToInt(v, 0, 255, o.modem.reportStatus)) {
                return bad(v, "expected 0 to 255");
            }
        } else if (name == "--loopback-delay") {
            if (!ToMillis(v, o.modem.loopbackDelay)) {
                return bad(v, "expected milliseconds");
            }
        } else if (name == "--ussd") {
            std::string why;
            if (!o.modem.ussdMenus.Add(v, why)) {
                return bad(v, why.c_str());
            }
        } else if (name == "--ussd-form") {
            if (v == "packed") {
                o.modem.ussdForm = UssdForm::Packed;
            } else if (v == "text") {
                o.modem.ussdForm = UssdForm::Text;
            } else if (v == "ucs2") {
                o.modem.ussdForm = UssdForm::Ucs2;
            } else {
                return bad(v, "expected packed, text or ucs2");
            }
        } else if (name == "--ussd-delay") {
            if (!ToMillis(v, o.modem.ussdDelay)) {
                return bad(v, "expected milliseconds");
            }
        } else if (name == "--manufacturer") {
            o.modem.manufacturer = v;
        } else if (name == "--model") {
            o.modem.model = v;
        } else if (name == "--revision") {
            o.modem.revision = v;
        } else if (name == "--imei") {
            if (!AllDigits(v)) {
                return bad(v, "expected digits");
            }
            o.modem.imei = v;
        } else if (name == "--imsi") {
            if (!AllDigits(v)) {
                return bad(v, "expected digits");
            }
            o.modem.imsi = v;
        } else if (name == "--iccid") {
            if (!AllDigits(v)) {
                return bad(v, "expected digits");
            }
            o.modem.iccid = v;
        } else if (name == "--pin") {
            o.modem.codes.pin = v;
            pinGiven = true;
        } else if (name == "--puk") {
            o.modem.codes.puk = v;
        } else if (name == "--pin2") {
            o.modem.codes.pin2 = v;
        } else if (name == "--puk2") {
            o.modem.codes.puk2 = v;
        } else if (name == "--sim-state") {
            std::optional<SimState> state = ParseSimState(v);
            if (!state) {
                return bad(v, "expected READY, SIM PIN, SIM PUK, SIM PIN2, SIM PUK2 or BLOCKED");
            }
            o.modem.simState = *state;
            simStateGiven = true;
        } else if (name == "--delay") {
            if (!ToMillis(v, o.line.delay)) {
                return bad(v, "expected milliseconds");
            }
        } else if (name == "--chunk") {
            if (!ToInt(v, 1, 4096, n)) {
                return bad(v, "expected 1 to 4096 bytes");
            }
            o.line.chunkSize = static_cast<std::size_t>(n);
        } else if (name == "--unsolicited") {
            UnsolicitedLine entry;
            if (!ToUnsolicited(v, entry)) {
                return bad(v, "expected SECONDS:LINE");
            }
            o.unsolicited.push_back(entry);
        } else if (name == "--fail-send") {
            std::size_t colon = v.find(':');
            int code = 500;
            if (!ToInt(v.substr(0, colon), 1, 1000000, n) ||
                (colon != std::string::npos && !ToInt(v.substr(colon + 1), 0, 999, code))) {
                return bad(v, "expected N or N:CODE");
            }
            o.modem.failSends[n] = code;
        } else {
            error = "unknown option " + name + " (see --help)";
            return ParseResult::Error;
        }
    }
    if (pinGiven && !simStateGiven) {
        o.modem.simState = SimState::SimPin;
    }
    return ParseResult::Run;
}

}  // namespace atsms::sim
