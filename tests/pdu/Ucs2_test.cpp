#include "pdu/Ucs2.h"

#include <gtest/gtest.h>

#include <string>

namespace atsms {
namespace {

std::string Octets(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

TEST(Ucs2Test, DecodesToBothTexts) {
    const struct {
        const char* name;
        std::string octets;
        const char* narrow;
        const char* utf8;
    } cases[] = {
        {"Latin", Octets({0x00, 'G', 0x00, 0xFC, 0x00, 0xDF}), "G\xFC\xDF", u8"G\u00FC\u00DF"},
        {"Cyrillic", Octets({0x04, 0x1F, 0x04, 0x40, 0x04, 0x38}), "???", u8"\u041F\u0440\u0438"},
        {"Windows-1252 above 7F", Octets({0x20, 0xAC, 0x20, 0x19, 0x01, 0x78}), "\x80\x92\x9F",
         u8"\u20AC\u2019\u0178"},
        {"surrogate pair", Octets({0x00, 'a', 0xD8, 0x3D, 0xDE, 0x00, 0x00, 'b'}), "a?b",
         u8"a\U0001F600b"},
        {"high surrogate alone", Octets({0xD8, 0x3D, 0x00, 'b'}), "?b", u8"\uFFFDb"},
        {"high surrogate at the end", Octets({0x00, 'a', 0xD8, 0x3D}), "a?", u8"a\uFFFD"},
        {"low surrogate alone", Octets({0xDE, 0x00, 0x00, 'b'}), "?b", u8"\uFFFDb"},
        {"two high surrogates", Octets({0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}), "??",
         u8"\uFFFD\U0001F600"},
        {"odd octet at the end", Octets({0x00, 'a', 0x00}), "a?", u8"a\uFFFD"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        std::string narrow = "x";
        std::string utf8 = "y";
        AppendUCS2Text(c.octets, narrow, utf8);
        EXPECT_EQ(narrow, std::string("x") + c.narrow) << c.name;
        EXPECT_EQ(utf8, std::string("y") + c.utf8) << c.name;
    }
}

TEST(Ucs2Test, KeepsANullCharacter) {
    std::string narrow;
    std::string utf8;
    AppendUCS2Text(Octets({0x00, 0x00, 0x00, 'a'}), narrow, utf8);
    EXPECT_EQ(narrow, std::string("\0a", 2));
    EXPECT_EQ(utf8, std::string("\0a", 2));
}

}  // namespace
}  // namespace atsms
