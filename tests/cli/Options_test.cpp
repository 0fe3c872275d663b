#include "cli/Options.h"

#include "cli/Batch.h"
#include "cli/CommandTable.h"

#include <gtest/gtest.h>

#include <atsms/Version.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>

namespace atsms::cli {
namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

EnvironmentLookup Env(std::map<std::string, std::string> values = {}) {
    return [values](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

ParseResult Parse(const std::string& line, const EnvironmentLookup& env = Env()) {
    return ParseCommandLine(Words(line), env);
}

TEST(Options, GlobalOptionsGoBeforeOrAfterTheCommand) {
    for (const char* line : {
             "--port /dev/ttyUSB0 --baud 115200 --json send +491 hi --status-report",
             "send +491 hi --port=/dev/ttyUSB0 --status-report --baud=115200 --json",
         }) {
        const ParseResult r = Parse(line);
        ASSERT_EQ(r.kind, ParseResult::Kind::Run) << line << ": " << r.text;
        EXPECT_EQ(r.invocation.command, FindCommand("send"));
        EXPECT_EQ(r.invocation.global.port, "/dev/ttyUSB0");
        EXPECT_EQ(r.invocation.global.baudRate, 115200);
        EXPECT_TRUE(r.invocation.global.json);
        EXPECT_TRUE(r.invocation.statusReport);
        EXPECT_EQ(r.invocation.attempts, 1);
        EXPECT_EQ(r.invocation.operands, (std::vector<std::string>{"+491", "hi"}));
    }
}

TEST(Options, TheSpoolComesFromTheOptionTheEnvironmentOrTheStateFolder) {
    const struct {
        const char* line;
        std::map<std::string, std::string> environment;
        const char* spool;
    } cases[] = {
        {"read --spool /tmp/s", {{"ATSMS_SPOOL", "/e"}, {"HOME", "/home/u"}}, "/tmp/s"},
        {"read --spool=rel/s", {}, "rel/s"},
        {"read", {{"ATSMS_SPOOL", "/e"}, {"XDG_STATE_HOME", "/x"}}, "/e"},
        {"read", {{"XDG_STATE_HOME", "/x"}, {"HOME", "/home/u"}}, "/x/atsms/spool"},
        // A relative XDG_STATE_HOME does not count.
        {"read",
         {{"XDG_STATE_HOME", "x"}, {"HOME", "/home/u"}},
         "/home/u/.local/state/atsms/spool"},
        {"read", {}, ""},
        {"info", {{"ATSMS_SPOOL", "/e"}}, ""},  // only read keeps parts
    };
    for (const auto& c : cases) {
        const ParseResult r = Parse(c.line, Env(c.environment));
        ASSERT_EQ(r.kind, ParseResult::Kind::Run) << c.line << ": " << r.text;
        EXPECT_EQ(r.invocation.spool, c.spool) << c.line;
    }
    EXPECT_EQ(Parse("read --spool").kind, ParseResult::Kind::Usage);
    EXPECT_EQ(Parse("read --spool=").kind, ParseResult::Kind::Usage);
    EXPECT_EQ(Parse("info --spool /tmp/s").kind, ParseResult::Kind::Usage);
}

TEST(Options, LineSettingsBecomeTheLibrarysCodes) {
    const struct {
        const char* options;
        int stopBits;
        int parity;
        int dataBits;
    } cases[] = {
        {"", 0, 0, 8},
        {"--stop-bits 1 --parity none", 0, 0, 8},
        {"--stop-bits 1.5 --parity odd --data-bits 5", 1, 1, 5},
        {"--stop-bits 2 --parity even --data-bits 7", 2, 2, 7},
        {"--parity mark", 0, 3, 8},
        {"--parity space", 0, 4, 8},
    };
    for (const auto& c : cases) {
        const ParseResult r = Parse(std::string(c.options) + " info");
        ASSERT_EQ(r.kind, ParseResult::Kind::Run) << c.options << ": " << r.text;
        EXPECT_EQ(r.invocation.global.stopBits, c.stopBits) << c.options;
        EXPECT_EQ(r.invocation.global.parity, c.parity) << c.options;
        EXPECT_EQ(r.invocation.global.dataBits, c.dataBits) << c.options;
        EXPECT_EQ(r.invocation.global.baudRate, 9600);
    }
}

TEST(Options, TheToolWaitsOnAnswersUnlessFixedPacingIsAsked) {
    EXPECT_EQ(Parse("info").invocation.global.pacing, PACING_ANSWER);
    EXPECT_EQ(Parse("--pacing fixed info").invocation.global.pacing, PACING_FIXED);
    EXPECT_EQ(Parse("info --pacing=answer").invocation.global.pacing, PACING_ANSWER);
    const ParseResult r = Parse("--pacing slow info");
    EXPECT_EQ(r.kind, ParseResult::Kind::Usage);
    EXPECT_NE(r.text.find("--pacing must be answer or fixed, not \"slow\""), std::string::npos)
        << r.text;
}

TEST(Options, ThePortComesFromTheOptionTheEnvironmentOrTheLibrarysDefault) {
    EXPECT_EQ(Parse("info").invocation.global.port, "COM1");
    EXPECT_EQ(Parse("info", Env({{"ATSMS_PORT", "/dev/ttyACM0"}})).invocation.global.port,
              "/dev/ttyACM0");
    EXPECT_EQ(Parse("--port /dev/ttyS1 info", Env({{"ATSMS_PORT", "/dev/ttyACM0"}}))
                  .invocation.global.port,
              "/dev/ttyS1");
}

TEST(Options, CommandsTakeTheirOwnOptionsAndOperands) {
    ParseResult r =
        Parse("--timeout 2500 --smsc +4917 --verbose --strict send 0170 x --attempts 5");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.global.timeoutMs, 2500u);
    EXPECT_EQ(r.invocation.global.smsc, "+4917");
    EXPECT_TRUE(r.invocation.global.verbose);
    EXPECT_TRUE(r.invocation.global.strict);
    EXPECT_EQ(r.invocation.attempts, 5);

    EXPECT_TRUE(Parse("ports --probe").invocation.probe);
    EXPECT_FALSE(Parse("ports").invocation.probe);

    r = Parse("read --all --watch 30");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_TRUE(r.invocation.all);
    EXPECT_EQ(r.invocation.watchSeconds, 30);

    r = Parse("error 0xFFFFFFFF");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.errorCode, 0xFFFFFFFFu);
    EXPECT_EQ(Parse("error 2321").invocation.errorCode, 2321u);
    EXPECT_EQ(Parse("status 70").invocation.statusValue, 70);

    EXPECT_EQ(Parse("send +12345678901234567890 hi").kind, ParseResult::Kind::Run);
    EXPECT_EQ(Parse("send 1 hi").kind, ParseResult::Kind::Run);

    r = Parse("pdu encode 0170 hi --status-report");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.command, FindCommand("pdu encode"));
    EXPECT_TRUE(r.invocation.statusReport);
    EXPECT_EQ(Parse("pdu decode 00").invocation.command, FindCommand("pdu decode"));

    // After "--" everything is an operand, so a text may start with dashes.
    r = ParseCommandLine({"send", "0170", "--", "--json"}, Env());
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_FALSE(r.invocation.global.json);
    EXPECT_EQ(r.invocation.operands[1], "--json");
    // A single dash starts no option: a negative number is an operand, refused by its check.
    r = Parse("status -1");
    EXPECT_EQ(r.kind, ParseResult::Kind::Usage);
    EXPECT_NE(r.text.find("not \"-1\""), std::string::npos) << r.text;
    EXPECT_EQ(Parse("status 255").invocation.statusValue, 255);
    EXPECT_EQ(ParseCommandLine({"at", "AT+CMGF=0"}, Env()).invocation.operands[0], "AT+CMGF=0");
}

TEST(Options, UsageErrorsSayWhatIsWrong) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"", "no command"},
        {"fly", "unknown command \"fly\""},
        {"send +491", "send needs NUMBER TEXT"},
        {"send +491 a b", "not more"},
        {"info extra", "info takes no arguments"},
        {"--baud fast info", "--baud"},
        {"--baud 0 info", "--baud"},
        {"--data-bits 9 info", "--data-bits"},
        {"--stop-bits 3 info", "--stop-bits"},
        {"--parity sometimes info", "--parity"},
        {"--timeout -5 info", "--timeout"},
        {"info --port", "needs a value"},
        {"--json=yes info", "takes no value"},
        {"send +491 hi --attempts 0", "--attempts"},
        {"send +491 hi --attempts 256", "--attempts"},
        {"read --watch 0", "--watch"},
        {"info --all", "unknown option --all for info"},
        {"read --status-report", "unknown option --status-report for read"},
        {"--bogus info", "unknown option --bogus"},
        {"error -3", "error needs a CODE"},
        {"error 4294967296", "error needs a CODE"},
        {"status x", "status needs a VALUE from 0 to 255"},
        {"status 256", "status needs a VALUE from 0 to 255, not \"256\""},
        // The destination is checked before any modem is prepared.
        {"send +49abc hi", "NUMBER \"+49abc\" is no telephone number"},
        {"send + hi", "NUMBER \"+\" is no telephone number"},
        {"send ++49 hi", "no telephone number"},
        {"send 49+1 hi", "no telephone number"},
        {"send 0170;+CMGD=1,4 hi", "no telephone number"},
        {"send +123456789012345678901 hi", "NUMBER has 21 digits"},
        {"pdu encode 0170x hi", "no telephone number"},
        {"pdu encode 123456789012345678901 hi", "NUMBER has 21 digits"},
        {"ports /dev/ttyUSB0", "ports takes no arguments"},
        {"send +491 hi --probe", "unknown option --probe for send"},
        {"pdu", "pdu needs encode or decode"},
        {"pdu squash 00", "pdu needs encode or decode"},
    };
    for (const auto& c : cases) {
        const ParseResult r = Parse(c.line);
        EXPECT_EQ(r.kind, ParseResult::Kind::Usage) << c.line;
        EXPECT_NE(r.text.find(c.says), std::string::npos) << c.line << " -> " << r.text;
    }
}

TEST(Options, MessageOptionsOfSendAndPduEncode) {
    ParseResult r = Parse("send 0170 hi --unicode --flash --validity 2d");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.encoding, 2);
    EXPECT_TRUE(r.invocation.flash);
    EXPECT_EQ(r.invocation.validityMinutes, 2 * 24 * 60);
    r = Parse("pdu encode 0170 hi --gsm7");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.encoding, 1);
    EXPECT_EQ(r.invocation.validityMinutes, -1);
    // The file stands for TEXT.
    r = Parse("send 0170 --text-file /dev/null");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    ASSERT_EQ(r.invocation.operands.size(), 2u);
    EXPECT_EQ(r.invocation.operands[1], "");
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"send 0170 hi --gsm7 --unicode", "--unicode and --gsm7 exclude each other"},
        {"send 0170 hi --validity 64w", "--validity needs a duration"},
        {"send 0170 hi --validity", "--validity"},
        {"send 0170 hi --text-file /dev/null", "give TEXT or --text-file, not both"},
        {"send 0170 --text-file /no/such/file", "cannot read --text-file /no/such/file"},
        {"pdu encode 0170", "pdu encode needs NUMBER TEXT"},
        {"send 0170 caf\xC3", "TEXT is not valid UTF-8"},
        {"read --flash", "unknown option --flash"},
    };
    for (const auto& c : cases) {
        r = Parse(c.line);
        EXPECT_EQ(r.kind, ParseResult::Kind::Usage) << c.line;
        EXPECT_NE(r.text.find(c.says), std::string::npos) << c.line << " -> " << r.text;
    }
}

TEST(Options, ATextWithNulIsRefusedBeforeAnythingIsSent) {
    char path[] = "/tmp/atsms_nul_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abc\0def", 7), 7);
    close(fd);
    for (const std::string& line : {std::string("send 0170 --text-file ") + path,
                                    std::string("pdu encode 0170 --text-file ") + path}) {
        const ParseResult r = Parse(line);
        EXPECT_EQ(r.kind, ParseResult::Kind::Usage) << line;
        EXPECT_NE(r.text.find("TEXT holds U+0000 (a NUL byte, at byte 4)"), std::string::npos)
            << r.text;
    }
    std::remove(path);
}

TEST(Options, SimCodesAreRefusedOnTheCommandLine) {
    for (const char* option : {"--pin", "--puk", "--pin2", "--puk2", "--new-pin"}) {
        const ParseResult r = Parse(std::string(option) + " 1234 info");
        EXPECT_EQ(r.kind, ParseResult::Kind::Usage) << option;
        EXPECT_NE(r.text.find("never taken from the command line"), std::string::npos) << r.text;
        // The code is not taken for the command.
        EXPECT_EQ(r.text.find("1234"), std::string::npos) << r.text;
    }
    const ParseResult r =
        Parse("--pin-file a --puk-file b --pin2-file c --puk2-file d --new-pin-file e unlock");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    const SecretFiles& f = r.invocation.global.secretFiles;
    EXPECT_EQ(f.pin + f.puk + f.pin2 + f.puk2 + f.newPin, "abcde");
}

TEST(Options, EveryCommandHasItsHelp) {
    const struct {
        const char* line;
        const char* usage;
    } cases[] = {
        {"--help", "COMMAND [ARGUMENTS]"},
        {"-h", "COMMAND [ARGUMENTS]"},
        {"help", "COMMAND [ARGUMENTS]"},
        {"send --help", "send NUMBER TEXT [--status-report] [--attempts N]"},
        {"help send", "send NUMBER TEXT"},
        {"read -h", "read [--all] [--watch SECONDS]"},
        {"info --help", "info\n"},
        {"at --help", "at COMMAND"},
        {"unlock --help", "unlock\n"},
        {"error --help", "error CODE"},
        {"status --help", "status VALUE"},
        {"pdu encode --help", "pdu encode NUMBER TEXT [--status-report]"},
        {"pdu decode --help", "pdu decode HEX"},
        {"pdu --help", "pdu decode HEX"},
        // Help wins over mistakes elsewhere on the line.
        {"send --bogus --help", "send NUMBER TEXT"},
    };
    for (const auto& c : cases) {
        const ParseResult r = Parse(c.line);
        EXPECT_EQ(r.kind, ParseResult::Kind::Help) << c.line;
        EXPECT_NE(r.text.find(std::string("Usage: atsms [GLOBAL OPTIONS] ") + c.usage),
                  std::string::npos)
            << c.line << " -> " << r.text;
    }
}

TEST(Options, SendTakesSeveralNumbersEachChecked) {
    ParseResult r = Parse("send +4917012345,0170,+4930 hello --flash");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_TRUE(r.invocation.listed);
    ASSERT_EQ(r.invocation.messages.size(), 3u);
    EXPECT_EQ(r.invocation.messages[1].to, "0170");
    EXPECT_EQ(r.invocation.messages[2].text, "hello");
    EXPECT_TRUE(r.invocation.messages[2].flash);

    r = Parse("send 0170 hello");
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_FALSE(r.invocation.listed);
    ASSERT_EQ(r.invocation.messages.size(), 1u);
    EXPECT_EQ(r.invocation.messages[0].to, "0170");

    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"send 0170,+49x hi", "NUMBER \"+49x\" is no telephone number"},
        {"send 0170, hi", "send needs a NUMBER that is not empty"},
        {"send ,0170 hi", "send needs a NUMBER that is not empty"},
        {"pdu encode 0170,0171 hi", "NUMBER \"0170,0171\" is no telephone number"},
        {"send hi --batch a --text-file b", "--batch and --text-file exclude each other"},
        {"send 0170 --batch a", "give NUMBER TEXT or --batch, not both"},
        {"send --batch=", "option --batch needs a file"},
        {"send --batch /no/such/batch", "cannot read --batch /no/such/batch"},
        {"send --batch /dev/null",
         BatchSupported() ? "--batch /dev/null holds no message" : "built without nlohmann-json"},
        {"pdu encode --batch x", "unknown option --batch for pdu encode"},
    };
    for (const auto& c : cases) {
        const ParseResult bad = Parse(c.line);
        EXPECT_EQ(bad.kind, ParseResult::Kind::Usage) << c.line;
        EXPECT_NE(bad.text.find(c.says), std::string::npos) << c.line << " -> " << bad.text;
    }
}

TEST(Options, VersionAnywhereOnTheLineUnlessHelpOrAfterTheOperandsMark) {
    const struct {
        const char* line;
        ParseResult::Kind kind;
    } cases[] = {
        {"--version", ParseResult::Kind::Version},
        {"send +491701234567 hello --version", ParseResult::Kind::Version},
        {"--port /dev/ttyUSB0 --version info", ParseResult::Kind::Version},
        // Mistakes elsewhere on the line do not hide the version.
        {"--bogus --version", ParseResult::Kind::Version},
        {"--version --help", ParseResult::Kind::Help},
        {"send +491701234567 -- --version", ParseResult::Kind::Run},
    };
    for (const auto& c : cases) {
        const ParseResult r = Parse(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line << " -> " << r.text;
    }
    const std::string text = Parse("--version").text;
    EXPECT_EQ(text, std::string("atsms ") + ATSMS_VERSION_STRING + "\n");
    EXPECT_NE(GeneralHelp().find("--version"), std::string::npos);
}

}  // namespace
}  // namespace atsms::cli
