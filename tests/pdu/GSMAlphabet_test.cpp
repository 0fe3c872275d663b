#include "pdu/GSMAlphabet.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

// The entries where the table differs from GSM 03.38, and a few where it agrees.
TEST(GSMAlphabetTest, HoldsTheWindows1252Entries) {
    const struct {
        int code;
        unsigned char entry;
    } cases[] = {
        {0, 0x40},  {1, 0xA3},  {10, 0x0D}, {13, 0x0D}, {16, 0x3F},  {17, 0x5F},  {18, 0x3F},
        {26, 0x3F}, {27, 0x2A}, {36, 0xA4}, {42, 0x2A}, {63, 0x3F},  {64, 0x40},  {65, 0x41},
        {91, 0xC4}, {95, 0xA7}, {96, 0xBF}, {97, 0x61}, {123, 0xE4}, {127, 0xE0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GSMAlphabet[c.code], c.entry) << "code " << c.code;
    }
    for (int code = 0; code < 128; ++code) {
        EXPECT_NE(GSMAlphabet[code], 0x0A) << "line feed stands nowhere";
    }
}

TEST(GSMAlphabetTest, CharactersTakeTheirGSMCode) {
    const struct {
        char c;
        int code;
    } cases[] = {
        {'@', 0},     {'\r', 13}, {'?', 63}, {'*', 42},   {'\n', 0},   {'\xE1', 0},  {'A', 65},
        {'a', 97},    {'h', 104}, {' ', 32}, {'\xA3', 1}, {'\xE9', 5}, {'\xA4', 36}, {'\xE0', 127},
        {'\xBF', 96}, {'_', 17},  {'$', 2},  {'\x80', 0}, {'\0', 0},   {'`', 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharToGSMCode(c.c), c.code)
            << "character " << static_cast<int>(static_cast<unsigned char>(c.c));
    }
}

TEST(GSMAlphabetTest, EveryEntryLeadsBackToItsOwnCodeUnlessItStandsTwice) {
    for (int code = 0; code < 128; ++code) {
        const char c = static_cast<char>(GSMAlphabet[code]);
        const int back = CharToGSMCode(c);
        EXPECT_EQ(GSMAlphabet[back], GSMAlphabet[code]) << "code " << code;
        const bool duplicate =
            code == 64 || code == 10 || code == 16 || (code >= 18 && code <= 26) || code == 27;
        if (!duplicate) {
            EXPECT_EQ(back, code);
        }
    }
}

TEST(GSMAlphabetTest, SeptetBitsReadFromBitSixDown) {
    EXPECT_EQ(CharToSeptetBits('h'), "1101000");
    EXPECT_EQ(CharToSeptetBits('@'), "0000000");
    EXPECT_EQ(CharToSeptetBits('\xE0'), "1111111");
    EXPECT_EQ(CharToSeptetBits('\n'), "0000000");
    EXPECT_EQ(CharToSeptetBits('1'), "0110001");
}

TEST(GSMAlphabetTest, OctetToHexPadsOnlyBelowSixteen) {
    const struct {
        int value;
        const char* hex;
    } cases[] = {
        {0, "00"},   {15, "0F"},   {16, "10"},    {160, "A0"},
        {255, "FF"}, {256, "100"}, {4095, "FFF"}, {-1, "0FFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OctetToHex(c.value), c.hex) << c.value;
    }
}

TEST(GSMAlphabetTest, OctetBitsToHexWeighsTheFirstBitMost) {
    EXPECT_EQ(OctetBitsToHex("00000000"), "00");
    EXPECT_EQ(OctetBitsToHex("11101000"), "E8");
    EXPECT_EQ(OctetBitsToHex("00001111"), "0F");
    EXPECT_EQ(OctetBitsToHex("10000000"), "80");
    EXPECT_EQ(OctetBitsToHex("11111111"), "FF");
}

}  // namespace
}  // namespace atsms
