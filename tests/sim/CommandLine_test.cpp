#include "sim/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace atsms::sim {
namespace {

std::string Show(const std::vector<AtCommand>& commands) {
    std::string text;
    for (const AtCommand& c : commands) {
        const char* kind = c.kind == CommandKind::Action ? ""
                           : c.kind == CommandKind::Read ? "?"
                           : c.kind == CommandKind::Test ? "=?"
                                                         : "=";
        text += "[" + c.name + kind + c.args + "]";
    }
    return text;
}

struct LineCase {
    const char* body;
    const char* parsed;  // nullptr: refused
};

class SimLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SimLine, Splits) {
    std::optional<std::vector<AtCommand>> commands = ParseCommandLine(GetParam().body);
    if (GetParam().parsed == nullptr) {
        EXPECT_FALSE(commands.has_value());
    } else {
        ASSERT_TRUE(commands.has_value());
        EXPECT_EQ(Show(*commands), GetParam().parsed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, SimLine,
    ::testing::Values(LineCase{"", ""}, LineCase{"E1", "[E1]"}, LineCase{"e0v1q0", "[E0][V1][Q0]"},
                      LineCase{"Z", "[Z]"}, LineCase{"&F&W", "[&F][&W]"}, LineCase{"S3?", "[S3?]"},
                      LineCase{"S7=30E0", "[S7=30][E0]"}, LineCase{"+cmgf=0", "[+CMGF=0]"},
                      LineCase{"+CPIN?", "[+CPIN?]"}, LineCase{"+CMGF=?", "[+CMGF=?]"},
                      LineCase{"+CGMI", "[+CGMI]"},
                      LineCase{"E1+CMEE=1;+CMGF=0", "[E1][+CMEE=1][+CMGF=0]"},
                      LineCase{"+CUSD=1,\"*100#;x\",15", "[+CUSD=1,\"*100#;x\",15]"},
                      LineCase{"^SYSINFO", "[^SYSINFO]"}, LineCase{"$TSSPCSW=?", "[$TSSPCSW=?]"},
                      LineCase{"D+4912345;", "[D+4912345;]"}, LineCase{"+CSCA=\"+49", nullptr},
                      LineCase{"+CGMI X", nullptr}, LineCase{"+", nullptr}, LineCase{"&", nullptr},
                      LineCase{"S=3", nullptr}, LineCase{"@", nullptr}));

TEST(SimCommandLine, SplitArgumentsHonoursQuotes) {
    EXPECT_EQ(SplitArguments("1, \"a,b\" ,x"), (std::vector<std::string>{"1", "a,b", "x"}));
    EXPECT_EQ(SplitArguments("0,,2"), (std::vector<std::string>{"0", "", "2"}));
    EXPECT_EQ(SplitArguments(""), std::vector<std::string>{});
    EXPECT_EQ(SplitArguments("\"\""), std::vector<std::string>{""});
}

}  // namespace
}  // namespace atsms::sim
