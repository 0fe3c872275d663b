#include "sim/Text.h"

#include <gtest/gtest.h>

namespace atsms::sim {
namespace {

struct ConversionCase {
    const char* utf8;
    const char* windows1252;
};

class SimUtf8 : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(SimUtf8, ToWindows1252) {
    EXPECT_EQ(Utf8ToWindows1252(GetParam().utf8), GetParam().windows1252);
}

INSTANTIATE_TEST_SUITE_P(Characters, SimUtf8,
                         ::testing::Values(ConversionCase{"plain", "plain"},
                                           ConversionCase{"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},  // été
                                           ConversionCase{"\xE2\x82\xAC", "\x80"},  // euro sign
                                           ConversionCase{"\xC5\x93", "\x9C"},      // oe ligature
                                           ConversionCase{"\xD0\x96", "?"},         // Cyrillic Zhe
                                           ConversionCase{"\xF0\x9F\x98\x80!", "?!"},  // an emoji
                                           ConversionCase{"\xE9t\xE9",
                                                          "\xE9t\xE9"},       // already 1252
                                           ConversionCase{"\xC3", "\xC3"}));  // cut short

TEST(SimText, UnescapeResolvesTheEscapes) {
    EXPECT_EQ(Unescape("a\\r\\nb\\t\\\\\\\"\\e\\z\\x41\\q"),
              "a\r\nb\t\\\"\x1B\x1A"
              "Aq");
    EXPECT_EQ(Unescape("\\x4"), "x4");
    EXPECT_EQ(Unescape("end\\"), "end\\");
}

TEST(SimText, EscapeShowsControlBytes) {
    EXPECT_EQ(Escape("AT\r\r\nOK\r\n"), "AT\\r\\r\\nOK\\r\\n");
    EXPECT_EQ(Escape(std::string("\x1A\x1B\\\xE9\t", 5)), "\\x1A\\x1B\\\\\\xE9\\t");
    EXPECT_EQ(Escape(std::string("\0", 1)), "\\x00");
}

}  // namespace
}  // namespace atsms::sim
