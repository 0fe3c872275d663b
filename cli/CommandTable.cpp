#include "cli/CommandTable.h"

#include <cerrno>
#include <cstdlib>

#include "cli/Commands.h"

namespace atsms::cli {

namespace {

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

const OptionSpec kStatusReport = {"--status-report", nullptr,
                                  [](const std::string&, Invocation& invocation) {
                                      invocation.statusReport = true;
                                      return std::string();
                                  }};

const OptionSpec kAttempts = {"--attempts", "N",
                              [](const std::string& value, Invocation& invocation) {
                                  long number = 0;
                                  if (!ParseDecimal(value, 1, 255, number)) {
                                      return "--attempts must be 1 to 255, not \"" + value + "\"";
                                  }
                                  invocation.attempts = static_cast<int>(number);
                                  return std::string();
                              }};

const OptionSpec kAll = {"--all", nullptr, [](const std::string&, Invocation& invocation) {
                             invocation.all = true;
                             return std::string();
                         }};

const OptionSpec kWatch = {
    "--watch", "SECONDS", [](const std::string& value, Invocation& invocation) {
        long number = 0;
        if (!ParseDecimal(value, 1, 86400, number)) {
            return "--watch needs a number of seconds, not \"" + value + "\"";
        }
        invocation.watchSeconds = static_cast<int>(number);
        return std::string();
    }};

const OptionSpec kSpool = {"--spool", "DIR", [](const std::string& value, Invocation& invocation) {
                               if (value.empty()) {
                                   return std::string("option --spool needs a folder");
                               }
                               invocation.spool = value;
                               return std::string();
                           }};

// The most digits an address field holds.
constexpr std::size_t kMaxNumberDigits = 20;

// The destination is checked before any modem is prepared: an optional "+" and digits.
std::string CheckMessage(Invocation& invocation, const EnvironmentLookup&) {
    const std::string& number = invocation.operands[0];
    if (number.empty()) {
        return std::string(invocation.command->name) + " needs a NUMBER that is not empty";
    }
    const std::string digits = number[0] == '+' ? number.substr(1) : number;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return "NUMBER \"" + number + "\" is no telephone number: an optional + and digits";
    }
    if (digits.size() > kMaxNumberDigits) {
        return "NUMBER has " + std::to_string(digits.size()) + " digits; a message address " +
               "holds at most " + std::to_string(kMaxNumberDigits);
    }
    return std::string();
}

std::string CheckRead(Invocation& invocation, const EnvironmentLookup& environment) {
    if (invocation.spool.empty()) {
        const std::optional<std::string> fromEnvironment =
            environment ? environment("ATSMS_SPOOL") : std::nullopt;
        invocation.spool = fromEnvironment ? *fromEnvironment : DefaultSpoolDirectory(environment);
    }
    return std::string();
}

std::string CheckAt(Invocation& invocation, const EnvironmentLookup&) {
    if (invocation.operands[0].empty()) {
        return "at needs a COMMAND that is not empty";
    }
    return std::string();
}

std::string CheckError(Invocation& invocation, const EnvironmentLookup&) {
    if (!ParseErrorCode(invocation.operands[0], invocation.errorCode)) {
        return "error needs a CODE from 0 to 4294967295 (or 0x...), not \"" +
               invocation.operands[0] + "\"";
    }
    return std::string();
}

std::string CheckStatus(Invocation& invocation, const EnvironmentLookup&) {
    long number = 0;
    if (!ParseDecimal(invocation.operands[0], 0, 255, number)) {
        return "status needs a VALUE from 0 to 255, not \"" + invocation.operands[0] + "\"";
    }
    invocation.statusValue = static_cast<int>(number);
    return std::string();
}

}  // namespace

const std::vector<CommandSpec>& CommandTable() {
    static const std::vector<CommandSpec> kTable = {
        {"send",
         "NUMBER TEXT",
         "send a text message and print its reference",
         true,
         {kStatusReport, kAttempts},
         "Sends TEXT to NUMBER (national, or international with a leading +; at most\n"
         "20 digits) and prints the message reference that the network assigned.\n"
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
         "Example: atsms --port /dev/ttyUSB0 send +421900123456 'Hello' --status-report\n",
         CheckMessage,
         RunSend},
        {"read",
         "",
         "read a stored message (it is then deleted in the modem)",
         true,
         {kAll, kWatch, kSpool},
         "Reads the first message stored in the modem, prints it and deletes it there.\n"
         "A message shows its type (deliver, submit or status-report), number (or the\n"
         "sender's name), text, time stamps, data coding scheme (dcs), class, and, for\n"
         "a status report, its status and the reference of the message it reports on.\n"
         "Data that no text carries (8-bit data) is shown in hexadecimal (data).\n"
         "Nothing is printed when no message is waiting.\n"
         "\n"
         "  --all             read every stored message\n"
         "  --watch SECONDS   keep reading, every SECONDS seconds, until interrupted\n"
         "  --spool DIR       keep parts of long messages in DIR (default: $ATSMS_SPOOL,\n"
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
         "Example: atsms --port /dev/ttyUSB0 --json read --all\n",
         CheckRead,
         RunRead},
        {"info",
         "",
         "show the modem's manufacturer, model and operator",
         true,
         {},
         "Shows the modem's manufacturer, model and network operator.\n"
         "\n"
         "Example: atsms --port /dev/ttyACM0 info\n",
         nullptr,
         RunInfo},
        {"at",
         "COMMAND",
         "send one AT command and show the answer",
         true,
         {},
         "Sends one AT command (the closing carriage return is added when missing)\n"
         "and prints the name of the answer and its text. An error answer or no\n"
         "answer ends with exit status 1.\n"
         "\n"
         "Example: atsms --port /dev/ttyUSB0 at AT+CSQ\n",
         CheckAt,
         RunAt},
        {"unlock",
         "",
         "unlock the SIM with its PIN, PUK, PIN2 or PUK2",
         true,
         {},
         "Asks the SIM which code it wants and enters it: the PIN (ATSMS_PIN or\n"
         "--pin-file), the PUK (ATSMS_PUK or --puk-file), the PIN2 (ATSMS_PIN2 or\n"
         "--pin2-file) or the PUK2 (ATSMS_PUK2 or --puk2-file). A PUK or PUK2 sets a\n"
         "new PIN, which must be given too (ATSMS_NEW_PIN or --new-pin-file).\n"
         "\n"
         "Example: ATSMS_PUK=12345678 ATSMS_NEW_PIN=1234 atsms --port /dev/ttyUSB0 unlock\n"
         "(better: keep the codes in files readable only by you)\n",
         nullptr,
         RunUnlock},
        {"error",
         "CODE",
         "show the text of an error code",
         false,
         {},
         "Prints the library's text of an error code (decimal, or 0x... hexadecimal):\n"
         "1 to 19 the library's own, 1000 + n \"+CME ERROR: n\", 2000 + n \"+CMS ERROR: n\".\n"
         "\n"
         "Example: atsms error 2321\n",
         CheckError,
         RunError},
        {"status",
         "VALUE",
         "show the text of a delivery status",
         false,
         {},
         "Prints the text of the delivery status VALUE of a status report (0 to 255).\n"
         "\n"
         "Example: atsms status 0\n",
         CheckStatus,
         RunStatus},
        {"pdu encode",
         "NUMBER TEXT",
         "show the SMS-SUBMIT PDU of a message",
         false,
         {kStatusReport},
         "Prints the SMS-SUBMIT PDU that send would hand the modem, and its length\n"
         "for AT+CMGS. Needs no modem.\n"
         "\n"
         "  --status-report   ask for a delivery status report\n"
         "\n"
         "Example: atsms pdu encode +421900123456 Hello\n",
         CheckMessage,
         RunPduEncode},
        {"pdu decode",
         "HEX",
         "take a PDU apart",
         false,
         {},
         "Takes an SMS-DELIVER, SMS-SUBMIT or SMS-STATUS-REPORT PDU apart (hexadecimal,\n"
         "service-centre part first, as AT+CMGR shows it). Needs no modem. A PDU that\n"
         "is cut short is an error (exit status 1).\n"
         "\n"
         "Example: atsms pdu decode 00040A91942143658700005280312154308005E8329BFD06\n",
         nullptr,
         RunPduDecode},
    };
    return kTable;
}

const CommandSpec* FindCommand(const std::string& name) {
    for (const CommandSpec& command : CommandTable()) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

std::size_t OperandCount(const CommandSpec& command) {
    const std::string operands = command.operands;
    if (operands.empty()) {
        return 0;
    }
    std::size_t count = 1;
    for (const char c : operands) {
        count += c == ' ' ? 1 : 0;
    }
    return count;
}

}  // namespace atsms::cli
