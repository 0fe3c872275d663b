#include "sim/Preload.h"

#include <gtest/gtest.h>

#include <sstream>

namespace atsms::sim {
namespace {

const char kDeliver[] = "00040C9194710100001000005280312154308005E8329BFD06";
const char kSubmit[] = "0011000A9194214365870000FF05E8329BFD06";

TEST(SimPreload, PduLinesTakeTheirStatFromTheMessageUnlessGiven) {
    std::string error;
    std::optional<PduMessage> m = ParsePduLine(kDeliver, error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_EQ(m->stat, 0);
    m = ParsePduLine(kSubmit, error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_EQ(m->stat, 2);
    m = ParsePduLine(std::string("3\t") + kSubmit, error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_EQ(m->stat, 3);
    m = ParsePduLine("  0011000a9194214365870000ff05e8329bfd06  ", error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_EQ(m->pdu, kSubmit);
    EXPECT_FALSE(ParsePduLine(std::string("4 ") + kSubmit, error).has_value());
    EXPECT_FALSE(ParsePduLine("00ZZ", error).has_value());
}

TEST(SimPreload, TextLinesSplitAtTheFirstBlankAndConvertUtf8) {
    std::string error;
    std::optional<TextMessage> m = ParseTextLine("MyBank  Your code: 1234", error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_EQ(m->originator, "MyBank");
    EXPECT_EQ(m->text, "Your code: 1234");
    m = ParseTextLine(
        "+4930123 Gr\xC3\xBC\xC3\x9F"
        "e",
        error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_EQ(m->text,
              "Gr\xFC\xDF"
              "e");
    EXPECT_FALSE(ParseTextLine("+4930123", error).has_value());
    EXPECT_FALSE(ParseTextLine("+4930123 " + std::string(161, 'x'), error).has_value());
}

TEST(SimPreload, FilesSkipCommentsAndNameTheBadLine) {
    std::istringstream good(std::string("# inbox\n\n") + kDeliver + "\n2 " + kSubmit + "\n");
    std::vector<PduMessage> pdus;
    std::string error;
    ASSERT_TRUE(ReadPduFile(good, pdus, error)) << error;
    ASSERT_EQ(pdus.size(), 2u);
    EXPECT_EQ(pdus[1].stat, 2);

    std::istringstream bad("+4930123 fine\n+4930123\n");
    std::vector<TextMessage> texts;
    EXPECT_FALSE(ReadTextFile(bad, texts, error));
    EXPECT_EQ(error, "line 2: expected NUMBER TEXT");
}

}  // namespace
}  // namespace atsms::sim
