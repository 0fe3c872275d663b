#include "cli/Utf8.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(Utf8, EveryAssignedWindows1252ByteSurvivesTheRoundTrip) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string original(1, static_cast<char>(byte));
        const std::string utf8 = Windows1252ToUtf8(original);
        if (Windows1252ToUnicode(static_cast<unsigned char>(byte)) == 0xFFFD) {
            continue;  // the five unassigned bytes
        }
        std::string back;
        ASSERT_TRUE(Utf8ToWindows1252(utf8, '?', back)) << byte;
        EXPECT_EQ(back, original) << byte;
    }
}

TEST(Utf8, KnownCharactersMapBothWays) {
    EXPECT_EQ(Windows1252ToUtf8("\x80\xE4\xDF\x9F"), "€äßŸ");
    EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xEF\xBF\xBD");  // unassigned: U+FFFD
    std::string out;
    ASSERT_TRUE(Utf8ToWindows1252("Grüße €", '?', out));
    EXPECT_EQ(out,
              "Gr\xFC\xDF"
              "e \x80");
    ASSERT_TRUE(Utf8ToWindows1252("Ωk😀", '@', out));  // outside the code page
    EXPECT_EQ(out, "@k@");
}

TEST(Utf8, MalformedInputIsRefusedAndLeavesTheOutputAlone) {
    const std::string bad[] = {
        "\xC3",              // truncated
        "\xE2\x82",          // truncated
        "a\x80z",            // a lone continuation byte
        "\xC0\xAF",          // overlong "/"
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
        std::u32string points;
        EXPECT_FALSE(DecodeUtf8(text, points));
    }
    std::u32string points;
    ASSERT_TRUE(DecodeUtf8("\xF0\x9F\x98\x80", points));
    EXPECT_EQ(points, U"\U0001F600");
}

TEST(Utf8, TheGsmAlphabetCarriesOnlyItsOwnCharacters) {
    const struct {
        char32_t c;
        bool carried;
    } cases[] = {
        {U'A', true},   {U'@', true},  {U'£', true},   {U'é', true},     {U'Ñ', true},
        {U'ß', true},   {U'¿', true},  {U'\r', true},  {U' ', true},     {U'ù', true},
        {U'\n', false}, {U'€', false}, {U'ú', false},  {U'`', false},    {U'[', false},
        {U'{', false},  {U'Ω', false}, {U'\t', false}, {U'\x81', false}, {U'ç', false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GsmCanCarry(c.c), c.carried) << DescribeCharacter(c.c);
    }
}

TEST(Utf8, UncarriedCharactersAreListedOnceInOrder) {
    std::u32string text;
    ASSERT_TRUE(DecodeUtf8("a€b\n€[c\n", text));
    EXPECT_EQ(CharactersGsmCannotCarry(text), (std::vector<char32_t>{U'€', U'\n', U'['}));
    ASSERT_TRUE(DecodeUtf8("Grüße Ñandu ¿?", text));
    EXPECT_TRUE(CharactersGsmCannotCarry(text).empty());
}

TEST(Utf8, CharactersAreNamedForMessages) {
    EXPECT_EQ(DescribeCharacter(U'€'), "\"€\" (U+20AC)");
    EXPECT_EQ(DescribeCharacter(U'\n'), "line feed (U+000A)");
    EXPECT_EQ(DescribeCharacter(U'\t'), "tab (U+0009)");
    EXPECT_EQ(DescribeCharacter(0x1F600), "\"\U0001F600\" (U+1F600)");
    EXPECT_EQ(DescribeCharacter(0x85), "control character (U+0085)");
}

}  // namespace
}  // namespace atsms::cli
