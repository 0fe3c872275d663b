#include "pdu/UTF8.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace atsms
