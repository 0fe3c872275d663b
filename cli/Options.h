// The command line of atsms: global options, the command and its own options and operands.
#ifndef ATSMS_CLI_OPTIONS_H
#define ATSMS_CLI_OPTIONS_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <atsms/Pacing.h>

namespace atsms::cli {

struct CommandSpec;

// Files named on the command line that hold SIM codes; the codes themselves never are.
struct SecretFiles {
    std::string pin;
    std::string puk;
    std::string pin2;
    std::string puk2;
    std::string newPin;
};

struct GlobalOptions {
    std::string port;
    bool portIsDefault = false;  // neither --port nor ATSMS_PORT named one
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 0;  // the library's codes: 0 one, 1 one and a half, 2 two
    int parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::optional<std::uint32_t> timeoutMs;
    int pacing = PACING_ANSWER;  // --pacing: the tool waits on the modem's answers
    std::optional<std::string> smsc;
    bool json = false;
    bool verbose = false;
    bool strict = false;
    SecretFiles secretFiles;
};

// One message of send: to one NUMBER of NUMBER[,NUMBER...], or from one line of --batch.
struct OutgoingMessage {
    std::string to;
    std::string text;
    bool statusReport = false;
    bool flash = false;
    int validityMinutes = -1;  // -1: none (the longest)
    std::size_t line = 0;      // its line in the batch, 0 when not from one
};

struct Invocation {
    GlobalOptions global;
    const CommandSpec* command = nullptr;  // a row of CommandTable()
    std::vector<std::string> operands;     // as given, UTF-8
    bool statusReport = false;             // send, pdu encode
    // send, pdu encode: the alphabet (SMS_ENCODING_AUTO, _GSM7 with --gsm7, _UCS2 with
    // --unicode), class 0 (--flash), the validity period in minutes (--validity, -1 none),
    // and the file that holds TEXT (--text-file, "-" standard input, "" none).
    int encoding = 0;
    bool flash = false;
    int validityMinutes = -1;
    std::string textFile;
    // send: --batch FILE ("-" standard input), and the messages that check took from the
    // operands or from the batch; listed says that each gets a result line of its own (several
    // numbers, or a batch) instead of the references of a single message.
    std::string batchFile;
    std::vector<OutgoingMessage> messages;
    bool listed = false;
    int attempts = 1;                 // send
    bool all = false;                 // read
    std::optional<int> watchSeconds;  // read
    // read: where parts of concatenated messages wait for the others; --spool, else
    // ATSMS_SPOOL, else the user's state folder (empty when none is known).
    std::string spool;
    bool keep = false;                     // read: --keep, nothing deleted
    bool listSpool = false;                // list: --spool shows the parts that wait
    std::string storage;                   // delete: --storage
    std::vector<int> indexes;              // delete: the INDEX operands
    std::string execProgram;               // listen: --exec
    std::optional<int> waitReportSeconds;  // send: --wait-report[=SECONDS]
    std::uint32_t errorCode = 0;           // error
    int statusValue = 0;                   // status
    bool probe = false;                    // ports
    std::vector<std::string> replies;      // ussd: --reply, in order
    std::optional<int> waitSeconds;        // ussd: --wait
};

struct ParseResult {
    enum class Kind { Run, Help, Version, Usage };
    Kind kind = Kind::Usage;
    Invocation invocation;
    std::string text;  // the help or version text, or what is wrong with the command line
};

// Looks an environment variable up; empty values count as unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// args without the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& args,
                             const EnvironmentLookup& environment);

std::string GeneralHelp();
// "atsms VERSION" and a newline.
std::string VersionText();
// The usage line with the command's options, then its help.
std::string CommandHelp(const CommandSpec& command);

// A decimal number from min to max, without blanks or a sign in front other than "-".
bool ParseDecimal(const std::string& text, long min, long max, long& out);

// The spool folder when neither --spool nor ATSMS_SPOOL names one:
// $XDG_STATE_HOME/atsms/spool, else $HOME/.local/state/atsms/spool (on Windows
// %LOCALAPPDATA%\atsms\spool); empty when the environment names no such folder.
std::string DefaultSpoolDirectory(const EnvironmentLookup& environment);

// The process environment, for ParseCommandLine and the secrets.
std::optional<std::string> ProcessEnvironment(const char* name);

}  // namespace atsms::cli

#endif
