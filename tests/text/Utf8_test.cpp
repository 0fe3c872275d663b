#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "text/Windows1252.h"

namespace atsms {
namespace {

TEST(UTF8Test, WritesOneToFourOctets) {
    const struct {
        char32_t c;
        const char* utf8;
    } cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // No scalar values: the replacement character.
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        AppendUTF8(out, c.c);
        EXPECT_EQ(out, std::string("x") + c.utf8) << std::hex << static_cast<unsigned>(c.c);
    }
    std::string nul;
    AppendUTF8(nul, 0);
    EXPECT_EQ(nul, std::string(1, '\0'));
}

TEST(UTF8Test, MalformedInputIsRefusedAndLeavesTheOutputAlone) {
    const std::string bad[] = {
        "\xC3",              // truncated
        "\xE2\x82",          // truncated
        "a\x80z",            // a lone continuation byte
        "\xC0\xAF",          // overlong "/"
        "\xC0\x80",          // overlong NUL
        "\xE0\x80\xAF",      // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",
        "\xC3\x28",  // a lead byte without its continuation
    };
    for (const std::string& text : bad) {
        std::string out = "unchanged";
        EXPECT_FALSE(Utf8ToWindows1252(text, '?', out)) << text;
        EXPECT_EQ(out, "unchanged");
        std::u32string points = U"unchanged";
        EXPECT_FALSE(DecodeUtf8(text, points));
        EXPECT_EQ(points, U"unchanged");
    }
    std::u32string points;
    ASSERT_TRUE(DecodeUtf8("\xF0\x9F\x98\x80", points));
    EXPECT_EQ(points, U"\U0001F600");
}

TEST(UTF8Test, ReadsOneCharacterAndStaysPutOnABadOne) {
    const std::string text = "a\xE2\x82\xAC\x80";
    std::size_t pos = 0;
    char32_t c = 0;
    ASSERT_TRUE(ReadUtf8Character(text, pos, c));
    EXPECT_EQ(c, U'a');
    EXPECT_EQ(pos, 1u);
    ASSERT_TRUE(ReadUtf8Character(text, pos, c));
    EXPECT_EQ(c, U'\u20AC');
    EXPECT_EQ(pos, 4u);
    EXPECT_FALSE(ReadUtf8Character(text, pos, c));
    EXPECT_EQ(c, U'\u20AC');
    EXPECT_EQ(pos, 4u);
    pos = text.size();
    EXPECT_FALSE(ReadUtf8Character(text, pos, c));
}

TEST(UTF8Test, DecodingWhatWasWrittenGivesTheCharactersBack) {
    const std::u32string characters = {0,     U'A',   0x7F,    0x80,    0x7FF,
                                       0x800, 0xFFFF, 0x10000, 0x10FFFF};
    std::string utf8;
    for (const char32_t c : characters) {
        AppendUTF8(utf8, c);
    }
    std::u32string back;
    ASSERT_TRUE(DecodeUtf8(utf8, back));
    EXPECT_EQ(back, characters);
}

}  // namespace
}  // namespace atsms
