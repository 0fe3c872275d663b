#include "sim/Overrides.h"

#include <gtest/gtest.h>

#include <sstream>

namespace atsms::sim {
namespace {

TEST(SimOverrides, LoadsLinesAndMatchesWholeCommandLinesOrPrefixes) {
    std::istringstream file(
        "# scripted answers\n"
        "\n"
        "AT+CUSD=1,\"*100#\"\t+CUSD: 0,\"5 EUR\",15\n"
        "AT+CGMI\tQuectel\\nOK\n"
        "AT+XYZ=*\t+CME ERROR: 4\r\n"
        "ATI\t!raw nothing framed\\r\\n\n");
    Overrides o;
    std::string error;
    ASSERT_TRUE(o.Load(file, error)) << error;

    std::optional<OverrideReply> r = o.Find("at+cusd=1,\"*100#\"");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->raw);
    EXPECT_EQ(r->lines, (std::vector<std::string>{"+CUSD: 0,\"5 EUR\",15", "OK"}));

    r = o.Find("AT+CGMI");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->lines, (std::vector<std::string>{"Quectel", "OK"}));  // no second OK

    r = o.Find("AT+XYZ=1,2");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->lines, std::vector<std::string>{"+CME ERROR: 4"});

    r = o.Find("ATI");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->raw);
    EXPECT_EQ(r->text, "nothing framed\r\n");

    EXPECT_FALSE(o.Find("AT+CGMIX").has_value());
    EXPECT_FALSE(o.Find("AT+XY").has_value());
}

TEST(SimOverrides, RefusesALineWithoutTab) {
    std::istringstream file("AT+CGMI\tok\nAT+CGMM Quectel\n");
    Overrides o;
    std::string error;
    EXPECT_FALSE(o.Load(file, error));
    EXPECT_EQ(error, "line 2: expected COMMAND<TAB>REPLY");
}

TEST(SimOverrides, FinalResults) {
    for (const char* line : {"OK", "ERROR", "NO CARRIER", "BUSY", "CONNECT 9600", "+CMS ERROR: 500",
                             "+CME ERROR: 10"}) {
        EXPECT_TRUE(IsFinalResult(line)) << line;
    }
    for (const char* line : {"OKAY", "+CMGS: 1", "", "RING"}) {
        EXPECT_FALSE(IsFinalResult(line)) << line;
    }
}

}  // namespace
}  // namespace atsms::sim
