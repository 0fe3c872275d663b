#include "text/Escape.h"

#include <gtest/gtest.h>

#include <string>

namespace atsms {
namespace {

TEST(EscapeTest, UnescapeResolvesTheEscapes) {
    EXPECT_EQ(Unescape("a\\r\\nb\\t\\\\\\\"\\e\\z\\x41\\q"),
              "a\r\nb\t\\\"\x1B\x1A"
              "Aq");
    EXPECT_EQ(Unescape("\\x4"), "x4");
    EXPECT_EQ(Unescape("end\\"), "end\\");
}

TEST(EscapeTest, ShowsControlBytesAndHighBytesAsAsked) {
    const struct {
        std::string bytes;
        HighBytes high;
        const char* shown;
    } cases[] = {
        {"AT\r\r\nOK\r\n", HighBytes::kAsHex, "AT\\r\\r\\nOK\\r\\n"},
        {std::string("\x1A\x1B\\\xE9\t", 5), HighBytes::kAsHex, "\\x1A\\x1B\\\\\\xE9\\t"},
        {std::string("\0", 1), HighBytes::kAsHex, "\\x00"},
        {"\x7F\x80\xFF", HighBytes::kAsHex, "\\x7F\\x80\\xFF"},
        {"AT\r\n", HighBytes::kAsWindows1252, "AT\\r\\n"},
        {"0011\x1A", HighBytes::kAsWindows1252, "0011\\x1A"},
        {std::string("\0\t\\", 3), HighBytes::kAsWindows1252, "\\x00\\t\\\\"},
        {"\x7F", HighBytes::kAsWindows1252, "\\x7F"},
        {"Gr\xFC\xDF"
         "e \x80",
         HighBytes::kAsWindows1252, "Grüße €"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeForLog(c.bytes, c.high), c.shown) << c.shown;
    }
}

TEST(EscapeTest, UnescapeUndoesWhatEscapeShowsInHex) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    EXPECT_EQ(Unescape(EscapeForLog(every, HighBytes::kAsHex)), every);
}

}  // namespace
}  // namespace atsms
