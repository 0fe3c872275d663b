// The "+CUSD:" line as modems write it: found in an answer, whole or not yet, taken apart.
#include "modem/UssdLines.h"

#include <gtest/gtest.h>

#include <string>

namespace atsms {
namespace {

TEST(UssdLinesTest, LinesAsModemsWriteThem) {
    const struct {
        const char* name;
        std::string text;
        UssdSearch search;
        int status;
        const char* str;
        int dcs;
    } cases[] = {
        {"quoted with scheme", "\r\n+CUSD: 0,\"Balance 5.00\",15\r\n\r\nOK\r\n", UssdSearch::Found,
         0, "Balance 5.00", 15},
        {"unquoted packed", "+CUSD: 0,AA180C3602,15\r\n", UssdSearch::Found, 0, "AA180C3602", 15},
        {"status only", "\r\n+CUSD: 4\r\n", UssdSearch::Found, 4, "", -1},
        {"no scheme", "+CUSD: 2,\"Bye\"\r\n", UssdSearch::Found, 2, "Bye", -1},
        {"no blank, CR alone", "+CUSD:1,\"Menu\",72\r", UssdSearch::Found, 1, "Menu", 72},
        {"menu over several lines", "+CUSD: 1,\"Menu\r\n1 Balance\r\n2 \"Top\" up\",15\r\n",
         UssdSearch::Found, 1, "Menu\r\n1 Balance\r\n2 \"Top\" up", 15},
        {"blanks around the scheme", "+CUSD: 0,\"x\" , 15 \r\n", UssdSearch::Found, 0, "x", 15},
        {"an unreadable one passed over", "+CUSD: x\r\n+CUSD: 0,\"y\",15\r\n", UssdSearch::Found, 0,
         "y", 15},
        {"not at a line start", "echo +CUSD: 0,\"x\",15\r\n", UssdSearch::None, -1, "", -1},
        {"cut in its text", "\r\n+CUSD: 0,\"Your bal", UssdSearch::Incomplete, -1, "", -1},
        {"cut before its scheme", "+CUSD: 0,\"x\"", UssdSearch::Incomplete, -1, "", -1},
        {"cut in its scheme", "+CUSD: 0,\"x\",1", UssdSearch::Incomplete, -1, "", -1},
        {"cut after its status", "+CUSD: 1", UssdSearch::Incomplete, -1, "", -1},
        {"none", "\r\nOK\r\n", UssdSearch::None, -1, "", -1},
        {"a status of many digits", "+CUSD: 00001\r\n", UssdSearch::None, -1, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UssdLine line;
        std::size_t begin = 99;
        std::size_t end = 99;
        EXPECT_EQ(FindUssdLine(c.text, line, begin, end), c.search);
        EXPECT_EQ(line.status, c.status);
        EXPECT_EQ(line.str, c.str);
        EXPECT_EQ(line.dcs, c.dcs);
        if (c.search == UssdSearch::Found) {
            EXPECT_EQ(c.text.compare(begin, 6, "+CUSD:"), 0);
            EXPECT_TRUE(end == c.text.size() || c.text[end - 1] == '\n' || c.text[end - 1] == '\r');
        }
    }
}

TEST(UssdLinesTest, CharsetOfTheQuery) {
    EXPECT_EQ(CharsetNameOf("+CSCS: \"UCS2\""), "UCS2");
    EXPECT_EQ(CharsetNameOf("+CSCS: IRA"), "IRA");
    EXPECT_EQ(CharsetNameOf("OK"), "");
    EXPECT_EQ(CharsetNameOf(""), "");
}

}  // namespace
}  // namespace atsms
