#include "cli/Options.h"

#include <atsms/Platform.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace atsms::cli {

namespace {

constexpr const char* kUsageLine = "Usage: atsms [GLOBAL OPTIONS] ";

struct SecretOption {
    const char* fileOption;
    const char* forbidden;
    const char* variable;
    std::string SecretFiles::*field;
};

constexpr SecretOption kSecretOptions[] = {
    {"--pin-file", "--pin", "ATSMS_PIN", &SecretFiles::pin},
    {"--puk-file", "--puk", "ATSMS_PUK", &SecretFiles::puk},
    {"--pin2-file", "--pin2", "ATSMS_PIN2", &SecretFiles::pin2},
    {"--puk2-file", "--puk2", "ATSMS_PUK2", &SecretFiles::puk2},
    {"--new-pin-file", "--new-pin", "ATSMS_NEW_PIN", &SecretFiles::newPin},
};

bool ParseLong(const std::string& text, long min, long max, long& out) {
    if (text.empty() || text[0] == ' ' || text[0] == '+') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

// Decimal, or hexadecimal with 0x in front (error codes are often written 0xFFFFFFFF).
bool ParseErrorCode(const std::string& text, std::uint32_t& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || end == text.c_str() || value > 0xFFFFFFFFull) {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

struct Parser {
    explicit Parser(const std::vector<std::string>& arguments) : args(arguments) {}

    const std::vector<std::string>& args;
    std::size_t next = 0;
    ParseResult result;
    std::string error;
    bool help = false;
    bool haveCommand = false;
    bool helpCommand = false;  // "atsms help [COMMAND]"
    std::string commandWord;
    std::optional<std::string> spool;

    void Fail(const std::string& message) {
        if (error.empty()) {
            error = message;
        }
    }

    // The value of an option given as "--name value" or "--name=value".
    bool TakeValue(const std::string& name, const std::optional<std::string>& inline_value,
                   std::string& out) {
        if (inline_value) {
            out = *inline_value;
            return true;
        }
        if (next >= args.size()) {
            Fail("option " + name + " needs a value");
            return false;
        }
        out = args[next++];
        return true;
    }

    bool GlobalOption(const std::string& name, const std::optional<std::string>& value) {
        GlobalOptions& g = result.invocation.global;
        std::string text;
        long number = 0;
        if (name == "--json" || name == "--verbose" || name == "--strict") {
            if (value) {
                Fail("option " + name + " takes no value");
            }
            (name == "--json" ? g.json : name == "--verbose" ? g.verbose : g.strict) = true;
            return true;
        }
        for (const SecretOption& s : kSecretOptions) {
            if (name == s.forbidden) {
                Fail(std::string("SIM codes are never taken from the command line, where the "
                                 "process list shows them: use ") +
                     s.variable + " or " + s.fileOption + " FILE");
                if (!value && next < args.size()) {
                    ++next;
                }
                return true;
            }
            if (name == s.fileOption) {
                if (TakeValue(name, value, text)) {
                    if (text.empty()) {
                        Fail("option " + name + " needs a file name");
                    }
                    g.secretFiles.*s.field = text;
                }
                return true;
            }
        }
        if (name == "--port") {
            if (TakeValue(name, value, text)) {
                if (text.empty()) {
                    Fail("option --port needs a port name");
                }
                g.port = text;
            }
        } else if (name == "--baud") {
            if (TakeValue(name, value, text)) {
                if (!ParseLong(text, 1, INT_MAX, number)) {
                    Fail("--baud needs a positive number, not \"" + text + "\"");
                }
                g.baudRate = static_cast<int>(number);
            }
        } else if (name == "--data-bits") {
            if (TakeValue(name, value, text)) {
                if (!ParseLong(text, 5, 8, number)) {
                    Fail("--data-bits must be 5, 6, 7 or 8, not \"" + text + "\"");
                }
                g.dataBits = static_cast<int>(number);
            }
        } else if (name == "--stop-bits") {
            if (TakeValue(name, value, text)) {
                if (text == "1") {
                    g.stopBits = 0;
                } else if (text == "1.5") {
                    g.stopBits = 1;
                } else if (text == "2") {
                    g.stopBits = 2;
                } else {
                    Fail("--stop-bits must be 1, 1.5 or 2, not \"" + text + "\"");
                }
            }
        } else if (name == "--parity") {
            if (TakeValue(name, value, text)) {
                static const char* const kNames[] = {"none", "odd", "even", "mark", "space"};
                int code = -1;
                for (int i = 0; i < 5; ++i) {
                    if (text == kNames[i]) {
                        code = i;
                    }
                }
                if (code < 0) {
                    Fail("--parity must be none, odd, even, mark or space, not \"" + text + "\"");
                } else {
                    g.parity = code;
                }
            }
        } else if (name == "--timeout") {
            if (TakeValue(name, value, text)) {
                if (!ParseLong(text, 1, 86400000L, number)) {
                    Fail("--timeout needs a time in milliseconds, not \"" + text + "\"");
                }
                g.timeoutMs = static_cast<std::uint32_t>(number);
            }
        } else if (name == "--smsc") {
            if (TakeValue(name, value, text)) {
                g.smsc = text;
            }
        } else {
            return false;
        }
        return true;
    }

    bool CommandOption(const std::string& name, const std::optional<std::string>& value) {
        if (!haveCommand) {
            return false;
        }
        Invocation& inv = result.invocation;
        const Command c = inv.command;
        std::string text;
        long number = 0;
        const bool flag = name == "--status-report" || name == "--all";
        if (flag && value) {
            Fail("option " + name + " takes no value");
        }
        if (name == "--status-report" && (c == Command::Send || c == Command::PduEncode)) {
            inv.statusReport = true;
        } else if (name == "--attempts" && c == Command::Send) {
            if (TakeValue(name, value, text)) {
                if (!ParseLong(text, 1, 255, number)) {
                    Fail("--attempts must be 1 to 255, not \"" + text + "\"");
                }
                inv.attempts = static_cast<int>(number);
            }
        } else if (name == "--all" && c == Command::Read) {
            inv.all = true;
        } else if (name == "--spool" && c == Command::Read) {
            if (TakeValue(name, value, text)) {
                if (text.empty()) {
                    Fail("option --spool needs a folder");
                }
                spool = text;
            }
        } else if (name == "--watch" && c == Command::Read) {
            if (TakeValue(name, value, text)) {
                if (!ParseLong(text, 1, 86400, number)) {
                    Fail("--watch needs a number of seconds, not \"" + text + "\"");
                }
                inv.watchSeconds = static_cast<int>(number);
            }
        } else {
            return false;
        }
        return true;
    }

    void CommandWord(const std::string& word) {
        static const struct {
            const char* name;
            Command command;
        } kCommands[] = {
            {"send", Command::Send},     {"read", Command::Read},     {"info", Command::Info},
            {"at", Command::At},         {"unlock", Command::Unlock}, {"error", Command::Error},
            {"status", Command::Status},
        };
        commandWord = word;
        for (const auto& entry : kCommands) {
            if (word == entry.name) {
                result.invocation.command = entry.command;
                haveCommand = true;
                return;
            }
        }
        if (word == "pdu") {
            if (next < args.size() && (args[next] == "encode" || args[next] == "decode")) {
                result.invocation.command =
                    args[next] == "encode" ? Command::PduEncode : Command::PduDecode;
                ++next;
                haveCommand = true;
            } else if (next < args.size() && args[next] != "--help" && args[next] != "-h") {
                Fail("pdu needs encode or decode, not \"" + args[next] + "\"");
            } else {
                Fail("pdu needs encode or decode");
            }
            return;
        }
        Fail("unknown command \"" + word + "\"");
    }

    void Run() {
        bool operandsOnly = false;
        while (next < args.size()) {
            const std::string arg = args[next++];
            if (!operandsOnly && arg == "--") {
                operandsOnly = true;
                continue;
            }
            if (!operandsOnly && (arg == "--help" || arg == "-h")) {
                help = true;
                continue;
            }
            if (!operandsOnly && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
                const std::size_t eq = arg.find('=');
                const std::string name = arg.substr(0, eq);
                std::optional<std::string> value;
                if (eq != std::string::npos) {
                    value = arg.substr(eq + 1);
                }
                if (!GlobalOption(name, value) && !CommandOption(name, value)) {
                    Fail(haveCommand ? "unknown option " + name + " for " + commandWord
                                     : "unknown option " + name);
                }
                continue;
            }
            if (!haveCommand && !helpCommand && commandWord.empty()) {
                if (arg == "help") {
                    helpCommand = true;
                    help = true;
                    continue;
                }
                CommandWord(arg);
                continue;
            }
            if (helpCommand && !haveCommand) {
                CommandWord(arg);
                continue;
            }
            result.invocation.operands.push_back(arg);
        }
    }

    void CheckOperands() {
        Invocation& inv = result.invocation;
        static const char* const kOperands[] = {
            "NUMBER TEXT", "", "", "COMMAND", "", "CODE", "VALUE", "NUMBER TEXT", "HEX",
        };
        static const std::size_t kCounts[] = {2, 0, 0, 1, 0, 1, 1, 2, 1};
        const auto index = static_cast<std::size_t>(inv.command);
        const std::string name = CommandName(inv.command);
        if (inv.operands.size() != kCounts[index]) {
            if (kCounts[index] == 0) {
                Fail(name + " takes no arguments, not \"" + inv.operands.front() + "\"");
            } else if (inv.operands.size() < kCounts[index]) {
                Fail(name + " needs " + kOperands[index]);
            } else {
                Fail(name + " takes " + kOperands[index] +
                     ", not more (quote an argument that holds blanks)");
            }
            return;
        }
        long number = 0;
        if (inv.command == Command::Error && !ParseErrorCode(inv.operands[0], inv.errorCode)) {
            Fail("error needs a CODE from 0 to 4294967295 (or 0x...), not \"" + inv.operands[0] +
                 "\"");
        }
        if (inv.command == Command::Status) {
            if (!ParseLong(inv.operands[0], INT_MIN, INT_MAX, number)) {
                Fail("status needs a number, not \"" + inv.operands[0] + "\"");
            }
            inv.statusValue = static_cast<int>(number);
        }
        if ((inv.command == Command::Send || inv.command == Command::PduEncode) &&
            inv.operands[0].empty()) {
            Fail(name + " needs a NUMBER that is not empty");
        }
        if (inv.command == Command::At && inv.operands[0].empty()) {
            Fail("at needs a COMMAND that is not empty");
        }
    }
};

}  // namespace

const char* CommandName(Command command) {
    switch (command) {
        case Command::Send:
            return "send";
        case Command::Read:
            return "read";
        case Command::Info:
            return "info";
        case Command::At:
            return "at";
        case Command::Unlock:
            return "unlock";
        case Command::Error:
            return "error";
        case Command::Status:
            return "status";
        case Command::PduEncode:
            return "pdu encode";
        case Command::PduDecode:
            return "pdu decode";
    }
    return "";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args,
                             const EnvironmentLookup& environment) {
    Parser parser(args);
    GlobalOptions& g = parser.result.invocation.global;
    const SerialSettings defaults;
    g.baudRate = defaults.baudRate;
    g.dataBits = defaults.dataBits;
    g.stopBits = defaults.stopBits;
    g.parity = defaults.parity;

    parser.Run();
    ParseResult& result = parser.result;
    if (parser.help) {
        result.kind = ParseResult::Kind::Help;
        if (parser.haveCommand) {
            result.text = CommandHelp(result.invocation.command);
        } else if (parser.commandWord == "pdu") {
            result.text = CommandHelp(Command::PduEncode) + "\n" + CommandHelp(Command::PduDecode);
        } else {
            result.text = GeneralHelp();
        }
        return result;
    }
    if (!parser.haveCommand) {
        parser.Fail("no command given");
    } else {
        parser.CheckOperands();
    }
    if (!parser.error.empty()) {
        result.kind = ParseResult::Kind::Usage;
        result.text = parser.error;
        return result;
    }
    if (g.port.empty()) {
        const std::optional<std::string> fromEnvironment =
            environment ? environment("ATSMS_PORT") : std::nullopt;
        g.port = fromEnvironment ? *fromEnvironment : defaults.portName;
    }
    if (result.invocation.command == Command::Read) {
        const std::optional<std::string> fromEnvironment =
            environment ? environment("ATSMS_SPOOL") : std::nullopt;
        result.invocation.spool = parser.spool      ? *parser.spool
                                  : fromEnvironment ? *fromEnvironment
                                                    : DefaultSpoolDirectory(environment);
    }
    result.kind = ParseResult::Kind::Run;
    return result;
}

std::string DefaultSpoolDirectory(const EnvironmentLookup& environment) {
    const auto lookup = [&environment](const char* name) -> std::optional<std::string> {
        return environment ? environment(name) : std::nullopt;
    };
#if defined(_WIN32)
    if (const std::optional<std::string> local = lookup("LOCALAPPDATA")) {
        return *local + "\\atsms\\spool";
    }
#endif
    // A relative XDG_STATE_HOME is invalid and to be ignored, as the XDG rules say.
    const std::optional<std::string> state = lookup("XDG_STATE_HOME");
    if (state && (*state)[0] == '/') {
        return *state + "/atsms/spool";
    }
    if (const std::optional<std::string> home = lookup("HOME")) {
        return *home + "/.local/state/atsms/spool";
    }
    return std::string();
}

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

std::string GeneralHelp() {
    return std::string(kUsageLine) +
           "COMMAND [ARGUMENTS] [OPTIONS]\n"
           "\n"
           "Sends and receives SMS text messages through a GSM modem on a serial port.\n"
           "\n"
           "Commands:\n"
           "  send NUMBER TEXT         send a text message and print its reference\n"
           "  read                     read a stored message (it is then deleted in the modem)\n"
           "  info                     show the modem's manufacturer, model and operator\n"
           "  at COMMAND               send one AT command and show the answer\n"
           "  unlock                   unlock the SIM with its PIN, PUK, PIN2 or PUK2\n"
           "  error CODE               show the text of an error code\n"
           "  status VALUE             show the text of a delivery status\n"
           "  pdu encode NUMBER TEXT   show the SMS-SUBMIT PDU of a message\n"
           "  pdu decode HEX           take a PDU apart\n"
           "\n"
           "Global options (before or after the command):\n"
           "  --port PORT              serial port: a path such as /dev/ttyUSB0, or COMn\n"
           "                           (default: $ATSMS_PORT, else COM1)\n"
           "  --baud RATE              baud rate (default 9600)\n"
           "  --data-bits 5|6|7|8      data bits (default 8)\n"
           "  --stop-bits 1|1.5|2      stop bits (default 1)\n"
           "  --parity none|odd|even|mark|space   parity (default none)\n"
           "  --timeout MS             time limit for one modem answer (default 10000)\n"
           "  --smsc NUMBER            number of the SMS service centre\n"
           "  --pin-file FILE          file with the SIM PIN (or set ATSMS_PIN)\n"
           "  --puk-file FILE          file with the PUK (or ATSMS_PUK), for unlock\n"
           "  --pin2-file FILE         file with the PIN2 (or ATSMS_PIN2), for unlock\n"
           "  --puk2-file FILE         file with the PUK2 (or ATSMS_PUK2), for unlock\n"
           "  --new-pin-file FILE      file with the new PIN that goes with a PUK or PUK2\n"
           "                           (or ATSMS_NEW_PIN)\n"
           "  --json                   print one JSON object per result, one per line\n"
           "  --verbose                show the AT dialogue on stderr, SIM codes masked\n"
           "  --strict                 refuse a text with characters the GSM alphabet lacks\n"
           "  -h, --help               show this help; atsms COMMAND --help for a command\n"
           "\n"
           "SIM codes are never given on the command line, where the process list shows them.\n"
           "Exit status: 0 success, 1 the operation failed (\"error CODE: TEXT\" on stderr),\n"
           "2 usage error.\n";
}

std::string CommandHelp(Command command) {
    switch (command) {
        case Command::Send:
            return std::string(kUsageLine) +
                   "send NUMBER TEXT [--status-report] [--attempts N]\n"
                   "\n"
                   "Sends TEXT to NUMBER (national, or international with a leading +) and\n"
                   "prints the message reference that the network assigned.\n"
                   "\n"
                   "  --status-report   ask for a delivery status report; atsms read shows it\n"
                   "                    with the same reference\n"
                   "  --attempts N      try up to N times, 1 to 255 (default 1)\n"
                   "\n"
                   "TEXT holds at most 160 characters of the GSM alphabet. Others are sent as\n"
                   "\"@\" with a warning, or refused with --strict. The modem is prepared first\n"
                   "(reset, PIN from ATSMS_PIN or --pin-file, PDU mode, --smsc); each attempt\n"
                   "takes at least 7 seconds.\n"
                   "\n"
                   "Example: atsms --port /dev/ttyUSB0 send +421900123456 'Hello' "
                   "--status-report\n";
        case Command::Read:
            return std::string(kUsageLine) +
                   "read [--all] [--watch SECONDS] [--spool DIR]\n"
                   "\n"
                   "Reads the first message stored in the modem, prints it and deletes it there.\n"
                   "A message shows its type (deliver, submit or status-report), number (or the\n"
                   "sender's name), text, time stamps, data coding scheme (dcs), class, and, for\n"
                   "a status report, its status and the reference of the message it reports on.\n"
                   "Data that no text carries (8-bit data) is shown in hexadecimal (data).\n"
                   "Nothing is printed when no message is waiting.\n"
                   "\n"
                   "  --all             read every stored message\n"
                   "  --watch SECONDS   keep reading, every SECONDS seconds, until interrupted\n"
                   "  --spool DIR       keep parts of long messages in DIR (default: "
                   "$ATSMS_SPOOL,\n"
                   "                    else $XDG_STATE_HOME/atsms/spool, else\n"
                   "                    ~/.local/state/atsms/spool; on Windows\n"
                   "                    %LOCALAPPDATA%\\atsms\\spool)\n"
                   "\n"
                   "A long message comes in parts (concat: reference, part, total). A part read\n"
                   "before the others is kept in the spool folder (mode 0700) and the message\n"
                   "is printed once, joined, when its last part has been read, in this run or a\n"
                   "later one; its parts field lists where it came from.\n"
                   "\n"
                   "Each look into the storage takes about 6 seconds.\n"
                   "\n"
                   "Example: atsms --port /dev/ttyUSB0 --json read --all\n";
        case Command::Info:
            return std::string(kUsageLine) +
                   "info\n"
                   "\n"
                   "Shows the modem's manufacturer, model and network operator.\n"
                   "\n"
                   "Example: atsms --port /dev/ttyACM0 info\n";
        case Command::At:
            return std::string(kUsageLine) +
                   "at COMMAND\n"
                   "\n"
                   "Sends one AT command (the closing carriage return is added when missing)\n"
                   "and prints the name of the answer and its text. An error answer or no\n"
                   "answer ends with exit status 1.\n"
                   "\n"
                   "Example: atsms --port /dev/ttyUSB0 at AT+CSQ\n";
        case Command::Unlock:
            return std::string(kUsageLine) +
                   "unlock\n"
                   "\n"
                   "Asks the SIM which code it wants and enters it: the PIN (ATSMS_PIN or\n"
                   "--pin-file), the PUK (ATSMS_PUK or --puk-file), the PIN2 (ATSMS_PIN2 or\n"
                   "--pin2-file) or the PUK2 (ATSMS_PUK2 or --puk2-file). A PUK or PUK2 sets a\n"
                   "new PIN, which must be given too (ATSMS_NEW_PIN or --new-pin-file).\n"
                   "\n"
                   "Example: ATSMS_PUK=12345678 ATSMS_NEW_PIN=1234 atsms --port /dev/ttyUSB0 "
                   "unlock\n"
                   "(better: keep the codes in files readable only by you)\n";
        case Command::Error:
            return std::string(kUsageLine) +
                   "error CODE\n"
                   "\n"
                   "Prints the library's text of an error code (decimal, or 0x... hexadecimal):\n"
                   "1 to 16 the library's own, 1000 + n \"+CME ERROR: n\", 2000 + n \"+CMS ERROR: "
                   "n\".\n"
                   "\n"
                   "Example: atsms error 2321\n";
        case Command::Status:
            return std::string(kUsageLine) +
                   "status VALUE\n"
                   "\n"
                   "Prints the text of the delivery status VALUE of a status report (0 to 255).\n"
                   "\n"
                   "Example: atsms status 0\n";
        case Command::PduEncode:
            return std::string(kUsageLine) +
                   "pdu encode NUMBER TEXT [--status-report]\n"
                   "\n"
                   "Prints the SMS-SUBMIT PDU that send would hand the modem, and its length\n"
                   "for AT+CMGS. Needs no modem.\n"
                   "\n"
                   "  --status-report   ask for a delivery status report\n"
                   "\n"
                   "Example: atsms pdu encode +421900123456 Hello\n";
        case Command::PduDecode:
            return std::string(kUsageLine) +
                   "pdu decode HEX\n"
                   "\n"
                   "Takes an SMS-DELIVER, SMS-SUBMIT or SMS-STATUS-REPORT PDU apart (hexadecimal,\n"
                   "service-centre part first, as AT+CMGR shows it). Needs no modem.\n"
                   "\n"
                   "Example: atsms pdu decode 0004"
                   "0A91942143658700005280312154308005E8329BFD06\n";
    }
    return GeneralHelp();
}

}  // namespace atsms::cli
