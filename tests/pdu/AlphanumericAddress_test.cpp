#include "pdu/AlphanumericAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace atsms {
namespace {

TEST(AlphanumericAddressTest, TellsTheTypeOfNumber) {
    for (const int type : {0xD0, 0xD1, 0x50, 0xDF}) {
        EXPECT_TRUE(IsAlphanumericAddressType(type)) << std::hex << type;
    }
    for (const int type : {0x91, 0x81, 0xA1, 0xC0, 0xF0, 0x00, -1}) {
        EXPECT_FALSE(IsAlphanumericAddressType(type)) << std::hex << type;
    }
}

TEST(AlphanumericAddressTest, UnpacksTheDigitsFieldAsText) {
    const struct {
        const char* name;
        const char* digits;
        int semiOctets;
        const char* narrow;
        const char* utf8;
    } cases[] = {
        // "MyBank": 6 septets, 42 bits, 11 useful semi-octets.
        {"MyBank", "CDBC30EC5E03", 11, "MyBank", "MyBank"},
        // The same with a length that counts the fill semi-octet as well.
        {"length of whole octets", "CDBC30EC5E03", 12, "MyBank", "MyBank"},
        // "Info@Bank" has an "@" (code 0) inside; 9 septets, 63 bits, 16 semi-octets.
        {"code 0 inside", "49B7F90D1086DD6B", 16, "Info@Bank", "Info@Bank"},
        // "Δ-€": Greek capital delta, a hyphen, the escape and the euro sign.
        {"Greek and an escape", "90D6A60C", 7, "?-*e", u8"\u0394-\u20AC"},
        {"empty", "", 0, "", ""},
        {"shorter than its length", "CDBC", 11, "My", "My"},
    };
    for (const auto& c : cases) {
        std::string narrow = "old";
        std::string utf8 = "old";
        DecodeAlphanumericAddress(c.digits, c.semiOctets, narrow, utf8);
        EXPECT_EQ(narrow, c.narrow) << c.name;
        EXPECT_EQ(utf8, c.utf8) << c.name;
    }
}

}  // namespace
}  // namespace atsms
