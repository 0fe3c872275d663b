#include "sim/Preload.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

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

TEST(SimPreload, PduLinesMayNameTheirStorage) {
    struct Case {
        std::string line;
        std::optional<MessageMemory> memory;
        int stat;
    };
    const Case cases[] = {
        {kDeliver, std::nullopt, 0},
        {std::string("ME ") + kSubmit, MEM_ME, 2},
        {std::string("sm 3 ") + kSubmit, MEM_SM, 3},
        {std::string("SR\t1 ") + kDeliver, MEM_SR, 1},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<PduMessage> m = ParsePduLine(c.line, error);
        ASSERT_TRUE(m.has_value()) << c.line << ": " << error;
        EXPECT_EQ(m->memory, c.memory) << c.line;
        EXPECT_EQ(m->stat, c.stat) << c.line;
    }
    std::string error;
    EXPECT_FALSE(ParsePduLine(std::string("BM ") + kSubmit, error).has_value());
    EXPECT_FALSE(ParsePduLine(std::string("3 ME ") + kSubmit, error).has_value());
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

TEST(SimPreload, TextRequestLinesTakeOptionsBeforeTheSender) {
    std::string error;
    std::optional<TextRequest> s = ParseTextRequestLine(
        "ref16=4660 size=3 parts=1,3-4 class=0 MyBank  Привет мир", true, error);
    ASSERT_TRUE(s.has_value()) << error;
    EXPECT_TRUE(s->concatenated);
    EXPECT_FALSE(s->ucs2);  // chosen when the parts are made: the text needs it
    EXPECT_TRUE(s->reference16);
    EXPECT_EQ(s->reference, 4660);
    EXPECT_EQ(s->partSize, 3);
    EXPECT_EQ(s->parts, std::vector<int>({1, 3, 4}));
    EXPECT_EQ(s->messageClass, 0);
    EXPECT_EQ(s->originator, "MyBank");
    EXPECT_EQ(s->text, "Привет мир");

    s = ParseTextRequestLine("+4930123 ucs2 is the text here", false, error);
    ASSERT_TRUE(s.has_value()) << error;
    EXPECT_TRUE(s->ucs2);
    EXPECT_FALSE(s->concatenated);
    EXPECT_EQ(s->reference, -1);
    EXPECT_EQ(s->originator, "+4930123");
    EXPECT_EQ(s->text, "ucs2 is the text here");

    const struct {
        const char* line;
        bool concatenated;
        const char* error;
    } bad[] = {
        {"MyBank", true, "expected [OPTION]... SENDER TEXT"},
        {"class=4 MyBank hi", false, "class must be 0 to 3"},
        {"ref=256 MyBank hi", true, "ref must be 0 to 255"},
        {"parts=3-1 MyBank hi", true, "parts must be a list such as 1,3 or 2-3"},
        {"parts=2 MyBank hi", true, "there is no part 2 of 1"},
        {"size=100 ucs2 MyBank hi", true, "a part holds at most 67 UTF-16 units"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ParseTextRequestLine(b.line, b.concatenated, error).has_value()) << b.line;
        EXPECT_EQ(error, b.error) << b.line;
    }
    // ref= belongs to concatenated parts only: here it is taken for the sender.
    s = ParseTextRequestLine("ref=3 MyBank hi", false, error);
    ASSERT_TRUE(s.has_value()) << error;
    EXPECT_EQ(s->originator, "ref=3");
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
