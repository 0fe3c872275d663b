#include "cli/Options.h"

#include <atsms/Platform.h>
#include <atsms/Version.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "cli/CommandTable.h"
#include "text/Decimal.h"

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

// The second words of the commands whose first word is word ("encode", "decode" of "pdu").
std::vector<std::string> SecondWords(const std::string& word) {
    std::vector<std::string> words;
    const std::string prefix = word + " ";
    for (const CommandSpec& command : CommandTable()) {
        const std::string name = command.name;
        if (name.compare(0, prefix.size(), prefix) == 0) {
            words.push_back(name.substr(prefix.size()));
        }
    }
    return words;
}

// The commands' lines of the general help.
std::string CommandList() {
    std::string list;
    for (const CommandSpec& command : CommandTable()) {
        std::string left = command.name;
        if (*command.operands != '\0') {
            left += std::string(" ") + command.operands;
        }
        left.resize(std::max<std::size_t>(left.size() + 1, 25), ' ');
        list += "  " + left + command.summary + "\n";
    }
    return list;
}

struct Parser {
    explicit Parser(const std::vector<std::string>& arguments) : args(arguments) {}

    const std::vector<std::string>& args;
    std::size_t next = 0;
    ParseResult result;
    std::string error;
    bool help = false;
    bool version = false;
    bool haveCommand = false;
    bool helpCommand = false;  // "atsms help [COMMAND]"
    std::string commandWord;
    std::size_t operandsStoodFor = 0;  // by an option such as --text-file
    std::string standingOption;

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
                if (!ParseDecimal(text, 1, INT_MAX, number)) {
                    Fail("--baud needs a positive number, not \"" + text + "\"");
                }
                g.baudRate = static_cast<int>(number);
            }
        } else if (name == "--data-bits") {
            if (TakeValue(name, value, text)) {
                if (!ParseDecimal(text, 5, 8, number)) {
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
                if (!ParseDecimal(text, 1, 86400000L, number)) {
                    Fail("--timeout needs a time in milliseconds, not \"" + text + "\"");
                }
                g.timeoutMs = static_cast<std::uint32_t>(number);
            }
        } else if (name == "--pacing") {
            if (TakeValue(name, value, text)) {
                if (text == "answer") {
                    g.pacing = PACING_ANSWER;
                } else if (text == "fixed") {
                    g.pacing = PACING_FIXED;
                } else {
                    Fail("--pacing must be answer or fixed, not \"" + text + "\"");
                }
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
        for (const OptionSpec& option : inv.command->options) {
            if (name != option.name) {
                continue;
            }
            std::string text;
            if (option.valueName == nullptr) {
                if (value) {
                    Fail("option " + name + " takes no value");
                }
            } else if (option.valueName[0] == '[') {
                // "[=SECONDS]": a value only in the "--name=VALUE" form.
                text = value.value_or(std::string());
            } else if (!TakeValue(name, value, text)) {
                return true;
            }
            const std::string wrong = option.apply(text, inv);
            if (!wrong.empty()) {
                Fail(wrong);
            }
            if (wrong.empty() && option.standsForOperands > 0) {
                if (operandsStoodFor > 0 && standingOption != option.name) {
                    Fail(standingOption + " and " + option.name + " exclude each other");
                }
                operandsStoodFor = option.standsForOperands;
                standingOption = option.name;
            }
            return true;
        }
        return false;
    }

    void CommandWord(const std::string& word) {
        commandWord = word;
        if (const CommandSpec* command = FindCommand(word)) {
            result.invocation.command = command;
            haveCommand = true;
            return;
        }
        // A group of commands: "pdu" before "encode" or "decode".
        const std::vector<std::string> second = SecondWords(word);
        if (second.empty()) {
            Fail("unknown command \"" + word + "\"");
            return;
        }
        std::string choices;
        for (std::size_t i = 0; i < second.size(); ++i) {
            choices += (i == 0 ? "" : i + 1 == second.size() ? " or " : ", ") + second[i];
        }
        if (next < args.size()) {
            if (const CommandSpec* command = FindCommand(word + " " + args[next])) {
                result.invocation.command = command;
                ++next;
                haveCommand = true;
                return;
            }
            if (args[next] != "--help" && args[next] != "-h") {
                Fail(word + " needs " + choices + ", not \"" + args[next] + "\"");
                return;
            }
        }
        Fail(word + " needs " + choices);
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
            if (!operandsOnly && arg == "--version") {
                version = true;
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
                    Fail(haveCommand
                             ? "unknown option " + name + " for " + result.invocation.command->name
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

    void CheckOperands(const EnvironmentLookup& environment) {
        Invocation& inv = result.invocation;
        const CommandSpec& command = *inv.command;
        const std::string name = command.name;
        // Options such as --text-file stand for operands, which check then takes in.
        const std::size_t count =
            OperandCount(command) - std::min(OperandCount(command), operandsStoodFor);
        // "INDEX..." takes one or more.
        const std::string operands = command.operands;
        const bool repeated =
            operands.size() > 3 && operands.compare(operands.size() - 3, 3, "...") == 0;
        const bool countFits =
            repeated ? inv.operands.size() >= count : inv.operands.size() == count;
        if (!countFits) {
            // The operand words: those to give, and those the option stands for.
            std::vector<std::string> words;
            for (std::size_t at = 0; at < std::string(command.operands).size();) {
                const std::string all = command.operands;
                const std::size_t space = std::min(all.find(' ', at), all.size());
                words.push_back(all.substr(at, space - at));
                at = space + 1;
            }
            std::string given;
            std::string stoodFor;
            for (std::size_t i = 0; i < words.size(); ++i) {
                std::string& part = i < count ? given : stoodFor;
                part += (part.empty() ? "" : " ") + words[i];
            }
            if (inv.operands.size() > count && operandsStoodFor > 0) {
                Fail("give " + stoodFor + " or " + standingOption + ", not both");
            } else if (count == 0) {
                Fail(name + " takes no arguments, not \"" + inv.operands.front() + "\"");
            } else if (inv.operands.size() < count) {
                Fail(name + " needs " + given);
            } else {
                Fail(name + " takes " + given + ", not more (quote an argument that holds blanks)");
            }
            return;
        }
        // A check reads the operands and options, which must be whole for it.
        if (command.check != nullptr && error.empty()) {
            const std::string wrong = command.check(inv, environment);
            if (!wrong.empty()) {
                Fail(wrong);
            }
        }
    }
};

}  // namespace

bool ParseDecimal(const std::string& text, long min, long max, long& out) {
    long long value = 0;
    if (!ParseBoundedDecimal(text, min, max, DecimalSign::kMinusOnly, value)) {
        return false;
    }
    out = static_cast<long>(value);
    return true;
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
            result.text = CommandHelp(*result.invocation.command);
        } else if (!parser.commandWord.empty() && !SecondWords(parser.commandWord).empty()) {
            for (const std::string& second : SecondWords(parser.commandWord)) {
                result.text += (result.text.empty() ? "" : "\n") +
                               CommandHelp(*FindCommand(parser.commandWord + " " + second));
            }
        } else {
            result.text = GeneralHelp();
        }
        return result;
    }
    if (parser.version) {
        result.kind = ParseResult::Kind::Version;
        result.text = VersionText();
        return result;
    }
    if (!parser.haveCommand) {
        parser.Fail("no command given");
    } else {
        parser.CheckOperands(environment);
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
        g.portIsDefault = !fromEnvironment;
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
           "Commands:\n" +
           CommandList() +
           "\n"
           "Global options (before or after the command):\n"
           "  --port PORT              serial port: a path such as /dev/ttyUSB0, or COMn\n"
           "                           (default: $ATSMS_PORT, else the one serial modem that\n"
           "                           atsms ports --probe finds); atsms ports lists the\n"
           "                           serial devices\n"
           "  --baud RATE              baud rate (default 9600)\n"
           "  --data-bits 5|6|7|8      data bits (default 8)\n"
           "  --stop-bits 1|1.5|2      stop bits (default 1)\n"
           "  --parity none|odd|even|mark|space   parity (default none)\n"
           "  --timeout MS             time limit for one modem answer (default 10000);\n"
           "                           answer-paced, a send's result and operator\n"
           "                           selection wait up to 60000 whatever it says\n"
           "  --pacing answer|fixed    answer: read each answer as soon as it is complete\n"
           "                           (default); fixed: the library's fixed pauses, for a\n"
           "                           modem that needs them (a send then takes 7 s or more)\n"
           "  --smsc NUMBER            number of the SMS service centre\n"
           "  --pin-file FILE          file with the SIM PIN (or set ATSMS_PIN)\n"
           "  --puk-file FILE          file with the PUK (or ATSMS_PUK), for unlock\n"
           "  --pin2-file FILE         file with the PIN2 (or ATSMS_PIN2), for unlock\n"
           "  --puk2-file FILE         file with the PUK2 (or ATSMS_PUK2), for unlock\n"
           "  --new-pin-file FILE      file with the new PIN that goes with a PUK or PUK2\n"
           "                           (or ATSMS_NEW_PIN)\n"
           "  --json                   print one JSON object per result, one per line\n"
           "  --verbose                show the AT dialogue on stderr, SIM codes masked\n"
           "  --strict                 no effect (kept for older scripts): a text that the\n"
           "                           GSM alphabet cannot carry goes out in UCS2; send\n"
           "                           --gsm7 refuses it instead\n"
           "  -h, --help               show this help; atsms COMMAND --help for a command\n"
           "  --version                show the version of atsms\n"
           "\n"
           "SIM codes are never given on the command line, where the process list shows them.\n"
           "A PIN, PIN2 or new PIN has 4 to 8 digits, a PUK or PUK2 8; a code file holds the\n"
           "code as plain text on its first line and should be readable only by you.\n"
           "Exit status: 0 success, 1 the operation failed (\"error CODE: TEXT\" on stderr) or\n"
           "its output could not be written, 2 usage error.\n";
}

std::string VersionText() {
    return "atsms " ATSMS_VERSION_STRING "\n";
}

std::string CommandHelp(const CommandSpec& command) {
    std::string usage = std::string(kUsageLine) + command.name;
    if (*command.operands != '\0') {
        usage += std::string(" ") + command.operands;
    }
    for (const OptionSpec& option : command.options) {
        usage += std::string(" [") + option.name;
        if (option.valueName != nullptr) {
            usage += (option.valueName[0] == '[' ? "" : " ") + std::string(option.valueName);
        }
        usage += "]";
    }
    return usage + "\n\n" + command.help;
}

}  // namespace atsms::cli
