#include "text/Windows1252.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

TEST(Windows1252Test, MapsTheCharactersItHolds) {
    const struct {
        char32_t c;
        int byte;
    } cases[] = {
        {U'\0', 0x00},
        {U'A', 0x41},
        {0x7F, 0x7F},
        {0xA0, 0xA0},
        {0xE9, 0xE9},
        {0xFF, 0xFF},
        {0x20AC, 0x80},
        {0x201A, 0x82},
        {0x0192, 0x83},
        {0x2026, 0x85},
        {0x0160, 0x8A},
        {0x0152, 0x8C},
        {0x017D, 0x8E},
        {0x2018, 0x91},
        {0x2019, 0x92},
        {0x201C, 0x93},
        {0x2014, 0x97},
        {0x2122, 0x99},
        {0x0161, 0x9A},
        {0x0178, 0x9F},
        // Not held: the C1 controls, Greek, Cyrillic, beyond the basic plane.
        {0x80, -1},
        {0x81, -1},
        {0x9F, -1},
        {0x0394, -1},
        {0x041F, -1},
        {0xFFFD, -1},
        {0x1F600, -1},
        {0x110000, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnicodeToWindows1252(c.c), c.byte) << std::hex << static_cast<unsigned>(c.c);
    }
}

TEST(Windows1252Test, HoldsExactlyTwoHundredAndFiftyOneCharacters) {
    // 256 bytes less the five that Windows-1252 leaves undefined (81 8D 8F 90 9D).
    int held = 0;
    bool seen[256] = {};
    for (char32_t c = 0; c < 0x10000; ++c) {
        const int byte = UnicodeToWindows1252(c);
        if (byte >= 0) {
            ++held;
            EXPECT_FALSE(seen[byte]) << byte;
            seen[byte] = true;
        }
    }
    EXPECT_EQ(held, 251);
}

TEST(Windows1252Test, EveryAssignedWindows1252ByteSurvivesTheRoundTrip) {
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

TEST(Windows1252Test, KnownCharactersMapBothWays) {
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

struct LenientCase {
    const char* text;
    const char* windows1252;
};

class LenientUtf8ToWindows1252Test : public ::testing::TestWithParam<LenientCase> {};

TEST_P(LenientUtf8ToWindows1252Test, ConvertsUtf8AndKeepsOtherBytes) {
    EXPECT_EQ(LenientUtf8ToWindows1252(GetParam().text, '?'), GetParam().windows1252);
}

INSTANTIATE_TEST_SUITE_P(Characters, LenientUtf8ToWindows1252Test,
                         ::testing::Values(LenientCase{"plain", "plain"},
                                           LenientCase{"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},  // été
                                           LenientCase{"\xE2\x82\xAC", "\x80"},     // euro sign
                                           LenientCase{"\xC5\x93", "\x9C"},         // oe ligature
                                           LenientCase{"\xD0\x96", "?"},            // Cyrillic Zhe
                                           LenientCase{"\xF0\x9F\x98\x80!", "?!"},  // an emoji
                                           LenientCase{"\xE9t\xE9", "\xE9t\xE9"},   // already 1252
                                           LenientCase{"\xC3", "\xC3"},             // cut short
                                           LenientCase{"\xC0\xAF", "\xC0\xAF"}));   // overlong

}  // namespace
}  // namespace atsms
