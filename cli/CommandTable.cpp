#include "cli/CommandTable.h"

#include <cerrno>
#include <cstdlib>

#include <cstdio>

#include <atsms/GSMModem.h>

#include "cli/Batch.h"
#include "cli/Commands.h"
#include "cli/TextFile.h"
#include "text/Duration.h"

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

// --unicode and --gsm7 choose the alphabet; one of them at most.
std::string ChooseEncoding(Invocation& invocation, int encoding, const char* option) {
    if (invocation.encoding != SMS_ENCODING_AUTO && invocation.encoding != encoding) {
        return std::string(option) + " and " +
               (encoding == SMS_ENCODING_GSM7 ? "--unicode" : "--gsm7") + " exclude each other";
    }
    invocation.encoding = encoding;
    return std::string();
}

const OptionSpec kUnicode = {"--unicode", nullptr, [](const std::string&, Invocation& invocation) {
                                 return ChooseEncoding(invocation, SMS_ENCODING_UCS2, "--unicode");
                             }};

const OptionSpec kGsm7 = {"--gsm7", nullptr, [](const std::string&, Invocation& invocation) {
                              return ChooseEncoding(invocation, SMS_ENCODING_GSM7, "--gsm7");
                          }};

const OptionSpec kFlash = {"--flash", nullptr, [](const std::string&, Invocation& invocation) {
                               invocation.flash = true;
                               return std::string();
                           }};

// The longest validity period a message carries: 63 weeks.
constexpr long kMaxValidityMinutes = 63L * 7 * 24 * 60;

const OptionSpec kValidity = {
    "--validity", "DURATION", [](const std::string& value, Invocation& invocation) {
        long minutes = 0;
        if (!ParseDurationMinutes(value, kMaxValidityMinutes, minutes)) {
            return "--validity needs a duration such as 30m, 12h, 2d or 4w, at most 63w, not \"" +
                   value + "\"";
        }
        invocation.validityMinutes = static_cast<int>(minutes);
        return std::string();
    }};

const OptionSpec kTextFile = {"--text-file", "FILE",
                              [](const std::string& value, Invocation& invocation) {
                                  if (value.empty()) {
                                      return std::string("option --text-file needs a file, or -");
                                  }
                                  invocation.textFile = value;
                                  return std::string();
                              },
                              1};

const OptionSpec kBatch = {"--batch", "FILE",
                           [](const std::string& value, Invocation& invocation) {
                               if (value.empty()) {
                                   return std::string("option --batch needs a file, or -");
                               }
                               invocation.batchFile = value;
                               return std::string();
                           },
                           2};

const OptionSpec kProbe = {"--probe", nullptr, [](const std::string&, Invocation& invocation) {
                               invocation.probe = true;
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

const OptionSpec kKeep = {"--keep", nullptr, [](const std::string&, Invocation& invocation) {
                              invocation.keep = true;
                              return std::string();
                          }};

// list --spool[=DIR]: the folder read uses unless DIR names another.
const OptionSpec kListSpool = {"--spool", "[=DIR]",
                               [](const std::string& value, Invocation& invocation) {
                                   if (!value.empty()) {
                                       invocation.spool = value;
                                   }
                                   invocation.listSpool = true;
                                   return std::string();
                               }};

const OptionSpec kStorage = {
    "--storage", "S", [](const std::string& value, Invocation& invocation) {
        std::string name;
        for (const char c : value) {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            if (!letter && !(c >= '0' && c <= '9')) {
                name.clear();
                break;
            }
            name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        if (name.empty() || name.size() > 8) {
            return "--storage needs a storage name such as SM, ME or SR, not \"" + value + "\"";
        }
        invocation.storage = name;
        return std::string();
    }};

const OptionSpec kExec = {"--exec", "PROGRAM",
                          [](const std::string& value, Invocation& invocation) {
                              if (value.empty()) {
                                  return std::string("option --exec needs a program");
                              }
                              invocation.execProgram = value;
                              return std::string();
                          }};

constexpr int kDefaultReportWaitSeconds = 120;

const OptionSpec kWaitReport = {
    "--wait-report", "[=SECONDS]", [](const std::string& value, Invocation& invocation) {
        long seconds = kDefaultReportWaitSeconds;
        if (!value.empty() && !ParseDecimal(value, 1, 86400, seconds)) {
            return "--wait-report takes a number of seconds, 1 to 86400, not \"" + value + "\"";
        }
        invocation.waitReportSeconds = static_cast<int>(seconds);
        invocation.statusReport = true;
        return std::string();
    }};

const OptionSpec kReply = {"--reply", "TEXT", [](const std::string& value, Invocation& invocation) {
                               if (value.empty()) {
                                   return std::string("--reply needs a TEXT that is not empty");
                               }
                               invocation.replies.push_back(value);
                               return std::string();
                           }};

const OptionSpec kUssdWait = {
    "--wait", "SECONDS", [](const std::string& value, Invocation& invocation) {
        long seconds = 0;
        if (!ParseDecimal(value, 1, 600, seconds)) {
            return "--wait takes a number of seconds, 1 to 600, not \"" + value + "\"";
        }
        invocation.waitSeconds = static_cast<int>(seconds);
        return std::string();
    }};

std::string CheckUssd(Invocation& invocation, const EnvironmentLookup&) {
    const std::string& code = invocation.operands[0];
    if (code.empty() || code.size() > 182 ||
        code.find_first_not_of("0123456789*#+") != std::string::npos) {
        return "CODE \"" + code + "\" is no USSD code: 1 to 182 of 0-9 * # +";
    }
    return std::string();
}

// The most digits an address field holds.
constexpr std::size_t kMaxNumberDigits = 20;

// A destination: an optional "+" and digits, at most kMaxNumberDigits of them; "" or what is
// wrong with it.
std::string NumberProblem(const std::string& number, const std::string& command) {
    if (number.empty()) {
        return command + " needs a NUMBER that is not empty";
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

// The messages of a batch, each checked as send checks its operands.
std::string CheckBatch(Invocation& invocation) {
    const std::string source = "--batch " + invocation.batchFile;
    std::string content;
    std::string error;
    if (!ReadTextFile(invocation.batchFile, stdin, content, error)) {
        return "cannot read " + source + ": " + error;
    }
    OutgoingMessage defaults;
    defaults.statusReport = invocation.statusReport;
    defaults.flash = invocation.flash;
    defaults.validityMinutes = invocation.validityMinutes;
    std::vector<OutgoingMessage> messages;
    if (!ParseBatch(content, defaults, messages, error)) {
        return source + " " + error;
    }
    if (messages.empty()) {
        return source + " holds no message";
    }
    Invocation one = invocation;
    for (const OutgoingMessage& message : messages) {
        one.operands = {message.to, message.text};
        one.statusReport = message.statusReport;
        one.flash = message.flash;
        one.validityMinutes = message.validityMinutes;
        std::string problem = NumberProblem(message.to, "send");
        if (problem.empty()) {
            problem = MessageTextProblem(one);
        }
        if (!problem.empty()) {
            return source + " line " + std::to_string(message.line) + ": " + problem;
        }
    }
    invocation.messages = std::move(messages);
    invocation.listed = true;
    return std::string();
}

// The destinations and the text are checked before any modem is prepared. send takes
// several numbers, with commas between them, or a batch.
std::string CheckMessage(Invocation& invocation, const EnvironmentLookup&) {
    const std::string command = invocation.command->name;
    if (!invocation.batchFile.empty()) {
        return CheckBatch(invocation);
    }
    std::vector<std::string> numbers;
    const std::string& list = invocation.operands[0];
    for (std::size_t begin = 0;;) {
        const std::size_t comma = command == "send" ? list.find(',', begin) : std::string::npos;
        numbers.push_back(list.substr(begin, comma == std::string::npos ? comma : comma - begin));
        if (comma == std::string::npos) {
            break;
        }
        begin = comma + 1;
    }
    for (const std::string& number : numbers) {
        const std::string problem = NumberProblem(number, command);
        if (!problem.empty()) {
            return problem;
        }
    }
    if (!invocation.textFile.empty()) {
        std::string text;
        std::string error;
        if (!ReadTextFile(invocation.textFile, stdin, text, error)) {
            return "cannot read --text-file " + invocation.textFile + ": " + error;
        }
        invocation.operands.push_back(text);
    }
    const std::string problem = MessageTextProblem(invocation);
    if (!problem.empty()) {
        return problem;
    }
    for (const std::string& number : numbers) {
        OutgoingMessage message;
        message.to = number;
        message.text = invocation.operands[1];
        message.statusReport = invocation.statusReport;
        message.flash = invocation.flash;
        message.validityMinutes = invocation.validityMinutes;
        invocation.messages.push_back(std::move(message));
    }
    invocation.listed = numbers.size() > 1;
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

std::string CheckDelete(Invocation& invocation, const EnvironmentLookup&) {
    for (const std::string& operand : invocation.operands) {
        long index = 0;
        if (!ParseDecimal(operand, 0, 65535, index)) {
            return "delete needs an INDEX from 0 to 65535, not \"" + operand + "\"";
        }
        invocation.indexes.push_back(static_cast<int>(index));
    }
    return std::string();
}

std::string CheckListen(Invocation& invocation, const EnvironmentLookup& environment) {
    if (!invocation.execProgram.empty() && invocation.execProgram.find('/') == std::string::npos) {
        return "--exec needs the path of a program (such as ./handler or /usr/local/bin/handler), "
               "not \"" +
               invocation.execProgram + "\"";
    }
    return CheckRead(invocation, environment);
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
         {kStatusReport, kAttempts, kUnicode, kGsm7, kFlash, kValidity, kTextFile, kBatch,
          kWaitReport},
         "Sends TEXT to NUMBER (national, or international with a leading +; at most\n"
         "20 digits) and prints the message reference that the network assigned, one\n"
         "per part for a long text.\n"
         "\n"
         "NUMBER may be several numbers with commas between them, or --batch gives the\n"
         "messages: all go out over one connection, and each gets a result line of its\n"
         "own (NUMBER: REFERENCE..., or NUMBER: error CODE: TEXT; with --json\n"
         "{\"to\":...,\"references\":[...]} or {\"to\":...,\"error\":CODE,\"message\":...});\n"
         "the exit status is 1 if any of them failed.\n"
         "\n"
         "  --status-report   ask for a delivery status report, one per part; atsms read\n"
         "                    shows it with the same reference\n"
         "  --attempts N      try each part up to N times, 1 to 255 (default 1)\n"
         "  --unicode         send in UCS2 even when the GSM alphabet would do\n"
         "  --gsm7            refuse a text that needs UCS2, to keep a cheap message\n"
         "  --flash           a flash message (class 0): shown at once, not stored\n"
         "  --validity DURATION  how long the service centre tries, such as 30m, 12h,\n"
         "                    2d or 4w, up to 63 weeks, rounded up to a step the message\n"
         "                    can carry (1m goes out as 5m); default the longest\n"
         "  --text-file FILE  take TEXT from FILE, or from standard input with -, without\n"
         "                    the line end at its very end\n"
         "  --batch FILE      send the messages of FILE (- for standard input) instead of\n"
         "                    NUMBER TEXT: one JSON object per line, {\"to\":NUMBER,\n"
         "                    \"text\":TEXT}, optionally with \"status_report\" and \"flash\"\n"
         "                    (true or false) and \"validity\" (a duration as\n"
         "                    --validity takes it, \"12h\"; a bare number is refused)\n"
         "  --wait-report[=SECONDS]  ask for status reports and wait up to SECONDS\n"
         "                    (default 120) for the report of every part; prints each\n"
         "                    delivery status, exit status 1 when a part was not\n"
         "                    delivered or no report came in time\n"
         "\n"
         "TEXT is any UTF-8 text. It goes out in the GSM 7-bit alphabet when every\n"
         "character is in it (its extension table included: € [ ] { } \\ ^ ~ | and a\n"
         "form feed take two of the 160 places; a line feed is a character like any\n"
         "other), else in UCS2 (70 places, 2 for an emoji). A longer text goes out in\n"
         "parts of 153 or 67 places, at most 255, that the phone joins. The modem is\n"
         "prepared first (reset, PIN from ATSMS_PIN or --pin-file, PDU mode, --smsc).\n"
         "A part takes as long as the modem and the network take to answer (some\n"
         "milliseconds on the simulator, a few seconds on a real network); with\n"
         "--pacing fixed each part takes at least 7 seconds.\n"
         "\n"
         "Example: atsms --port /dev/ttyUSB0 send +421900123456 'Hello' --status-report\n",
         CheckMessage,
         RunSend},
        {"read",
         "",
         "read a received message (deleted in the modem once it is written out)",
         true,
         {kAll, kWatch, kSpool, kKeep},
         "Reads the first received message stored in the modem (SIM, phone memory and\n"
         "status-report storage), prints it and deletes it there once it has been\n"
         "written out and flushed. Outgoing messages that the modem keeps (unsent,\n"
         "sent) are left alone. When the output cannot be written, nothing more is\n"
         "deleted and the exit status is 1. A message that cannot be decoded is shown\n"
         "as type unreadable with its raw pdu, kept in the spool folder and left\n"
         "stored; a message the modem refuses to delete is said so and left.\n"
         "A message shows its type (deliver, submit or status-report), number (or the\n"
         "sender's name), text, time stamps, data coding scheme (dcs), class, and, for\n"
         "a status report, its status and the reference of the message it reports on.\n"
         "Data that no text carries (8-bit data) is shown in hexadecimal (data).\n"
         "Nothing is printed when no message is waiting.\n"
         "\n"
         "  --all             read every received message\n"
         "  --keep            delete nothing\n"
         "  --watch SECONDS   keep reading, every SECONDS seconds, until interrupted\n"
         "  --spool DIR       keep parts of long messages in DIR (default: $ATSMS_SPOOL,\n"
         "                    else $XDG_STATE_HOME/atsms/spool, else\n"
         "                    ~/.local/state/atsms/spool; on Windows\n"
         "                    %LOCALAPPDATA%\\atsms\\spool)\n"
         "\n"
         "A long message comes in parts (concat: reference, part, total). A part read\n"
         "before the others is kept in the spool folder (mode 0700, synced to the disk\n"
         "before the part leaves the modem), and the message is printed once, joined,\n"
         "when its last part has been read, in this run or a later one; its parts field\n"
         "lists where it came from. The parts leave the spool only after that.\n"
         "\n"
         "Each look into a storage takes as long as the modem takes to answer; with\n"
         "--pacing fixed about 5 seconds per storage.\n"
         "\n"
         "Example: atsms --port /dev/ttyUSB0 --json read --all\n",
         CheckRead,
         RunRead},
        {"list",
         "",
         "list every stored message, nothing deleted",
         true,
         {kListSpool},
         "Lists every message stored in the storages SM (SIM), ME (phone memory) and\n"
         "SR (status reports), as far as the modem has them, received and outgoing,\n"
         "with index, storage and storage_status (unread, read, unsent, sent) beside\n"
         "the fields read shows. Nothing is deleted.\n"
         "\n"
         "  --spool[=DIR]     also list the parts of long messages waiting in the spool\n"
         "                    folder (storage spool): read's, or DIR\n"
         "\n"
         "Example: atsms --port /dev/ttyUSB0 --json list\n",
         CheckRead,
         RunList},
        {"delete",
         "INDEX...",
         "delete stored messages by index",
         true,
         {kStorage},
         "Deletes the messages stored at the given indexes (as list shows them).\n"
         "\n"
         "  --storage S       the storage they are in: SM, ME, SR, ... (default: the\n"
         "                    modem's own choice)\n"
         "\n"
         "Exit status 1 when one of them could not be deleted.\n"
         "\n"
         "Example: atsms --port /dev/ttyUSB0 delete 3 4 --storage SR\n",
         CheckDelete,
         RunDelete},
        {"listen",
         "",
         "hand over each message as it arrives, until interrupted",
         true,
         {kExec, kSpool},
         "Switches the modem's notifications on, hands over what is stored first, then\n"
         "each new message and status report as soon as the modem announces it (no\n"
         "polling). Without --exec each message is one line (--json: its object). A\n"
         "message leaves the modem only once it was handed over; parts of a long\n"
         "message are joined first, as read does. When the modem goes away it says so\n"
         "and connects again, waiting longer each time; SIGINT or SIGTERM end it.\n"
         "\n"
         "  --exec PROGRAM    run PROGRAM (a path, no arguments, no shell) once per\n"
         "                    message, with the message as one JSON object on its\n"
         "                    standard input and ATSMS_TYPE, ATSMS_NUMBER, ATSMS_TEXT,\n"
         "                    ATSMS_REFERENCE and ATSMS_STATUS in its environment; the\n"
         "                    message is deleted only when PROGRAM exits with 0, else\n"
         "                    it is kept and handed over again later\n"
         "  --spool DIR       where parts of long messages wait, as for read\n"
         "\n"
         "A kill at any moment loses nothing: at worst a message is handed over twice.\n"
         "\n"
         "Example: atsms --port /dev/ttyUSB0 listen --exec /usr/local/bin/on-sms\n",
         CheckListen,
         RunListen},
        {"info",
         "",
         "show the modem's identity, operator, SIM state, storages and signal",
         true,
         {},
         "Shows the modem's manufacturer and model, the network operator, its IMEI,\n"
         "the SIM's IMSI and ICCID, the firmware and the service centre (smsc), each\n"
         "left out when the modem refuses to tell; the SIM state (a PIN is not\n"
         "entered), the storages with their used and total slots, the signal quality\n"
         "and the network registration.\n"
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
        {"ussd",
         "CODE",
         "send a USSD code (balance, top-up menus) and print the answers",
         true,
         {kReply, kUssdWait},
         "Sends the USSD code CODE (such as *100#: digits, *, # and +) and prints the\n"
         "network's answer. While the network asks for more, each --reply TEXT is sent in\n"
         "turn and its answer printed; a session that still asks for a reply at the end\n"
         "is closed. With --json one object per answer, {\"text\":TEXT,\"status\":N,\n"
         "\"dcs\":N}, the last one the final answer; status 0 done, 1 the network asks\n"
         "for a reply, 2 ended by the network. Exit status 1 when the network refused\n"
         "the code (status 4) or did not answer.\n"
         "\n"
         "Options:\n"
         "  --reply TEXT      answer a menu (may be repeated; letters, digits, blanks and\n"
         "                    plain punctuation)\n"
         "  --wait SECONDS    wait up to SECONDS for each answer (1 to 600, default 60)\n"
         "\n"
         "Example: atsms --port /dev/ttyUSB0 ussd '*100#'\n"
         "         atsms --port /dev/ttyUSB0 ussd '*123#' --reply 2 --reply 1\n",
         CheckUssd,
         RunUssd},
        {"error",
         "CODE",
         "show the text of an error code",
         false,
         {},
         "Prints the library's text of an error code (decimal, or 0x... hexadecimal):\n"
         "1 to 22 the library's own, 1000 + n \"+CME ERROR: n\", 2000 + n \"+CMS ERROR: n\".\n"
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
         {kStatusReport, kUnicode, kGsm7, kFlash, kValidity, kTextFile},
         "Prints the SMS-SUBMIT PDU that send would hand the modem, and its length\n"
         "for AT+CMGS, for every part of a long text. Needs no modem.\n"
         "\n"
         "  --status-report   ask for a delivery status report\n"
         "  --unicode         UCS2 even when the GSM alphabet would do\n"
         "  --gsm7            refuse a text that needs UCS2\n"
         "  --flash           a flash message (class 0)\n"
         "  --validity DURATION  such as 30m, 12h, 2d or 4w, as for send\n"
         "  --text-file FILE  take TEXT from FILE, or from standard input with -\n"
         "\n"
         "The concatenation reference of a long text is chosen at random.\n"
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
        {"ports",
         "",
         "list the serial devices; --probe tells which answer AT",
         false,
         {kProbe},
         "Lists the serial devices (USB modems and adapters, on-board ports), each with\n"
         "the names it has in /dev/serial/by-id, which stay the same when it is plugged\n"
         "in again. A port given with --port or ATSMS_PORT is listed too.\n"
         "\n"
         "  --probe   open each port with the line settings and send AT: answers_at\n"
         "            tells which answer within the time limit (--timeout, default\n"
         "            1000 ms here), and why shows what stands in the way of the others\n"
         "\n"
         "A USB stick often brings several ports; the AT port is the one that answers.\n"
         "Another program that holds a port (ModemManager) makes it fail the probe.\n"
         "\n"
         "Example: atsms ports --probe\n",
         nullptr,
         RunPorts},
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
