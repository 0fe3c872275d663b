#include "pdu/GSMDefaultAlphabet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pdu/GSMAlphabet.h"

namespace atsms {
namespace {

std::string Codes(std::initializer_list<int> codes) {
    std::string out;
    for (const int c : codes) {
        out += static_cast<char>(c);
    }
    return out;
}

std::string UTF8Of(const std::string& codes) {
    std::string out;
    AppendGSMCodesAsUTF8(out, codes);
    return out;
}

TEST(GSMDefaultAlphabetTest, HasTheRealCharactersWhereTheNarrowTableCannot) {
    // The codes that GSMAlphabet shows as something else, and a few Latin-1 ones.
    const struct {
        int code;
        const char* utf8;
    } cases[] = {
        {0, "@"},         {1, u8"\u00A3"},  {10, "\n"},       {13, "\r"},       {16, u8"\u0394"},
        {17, "_"},        {18, u8"\u03A6"}, {19, u8"\u0393"}, {20, u8"\u039B"}, {21, u8"\u03A9"},
        {22, u8"\u03A0"}, {23, u8"\u03A8"}, {24, u8"\u03A3"}, {25, u8"\u0398"}, {26, u8"\u039E"},
        {36, u8"\u00A4"}, {64, u8"\u00A1"}, {95, u8"\u00A7"}, {96, u8"\u00BF"}, {127, u8"\u00E0"},
        {42, "*"},        {63, "?"},        {65, "A"},        {122, "z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UTF8Of(Codes({c.code})), c.utf8) << c.code;
    }
}

TEST(GSMDefaultAlphabetTest, EscapeReadsTheExtensionTable) {
    const struct {
        int code;
        const char* utf8;
    } cases[] = {
        {10, "\f"},
        {20, "^"},
        {40, "{"},
        {41, "}"},
        {47, "\\"},
        {60, "["},
        {61, "~"},
        {62, "]"},
        {64, "|"},
        {101, u8"\u20AC"},
        // No extension character: the default alphabet's is shown.
        {65, "A"},
        {0, "@"},
        {13, "\r"},
        // The escape to a further table, not defined: a blank.
        {27, " "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UTF8Of(Codes({kGSMEscape, c.code})), c.utf8) << c.code;
        EXPECT_EQ(UTF8Of(Codes({'a', kGSMEscape, c.code, 'b'})), std::string("a") + c.utf8 + "b")
            << c.code;
    }
    EXPECT_EQ(UTF8Of(Codes({'a', kGSMEscape})), "a ");  // an escape with nothing behind it
    EXPECT_EQ(UTF8Of(Codes({kGSMEscape, kGSMEscape, 101})), " e");
    EXPECT_EQ(UTF8Of(""), "");
}

TEST(GSMDefaultAlphabetTest, KnowsEveryCharacterOfBothTables) {
    for (int code = 0; code < 128; ++code) {
        EXPECT_NE(GSMDefaultCharacter(code), 0u) << code;
    }
    int extended = 0;
    for (int code = 0; code < 128; ++code) {
        extended += GSMExtensionCharacter(code) != 0;
    }
    EXPECT_EQ(extended, 11);  // ten characters and the further escape
    EXPECT_EQ(GSMDefaultCharacter(kGSMEscape), U' ');
}

// Random code texts, mixed so that runs of plain letters meet escapes and table characters at
// every position: both conversions agree with one character at a time.
TEST(GSMDefaultAlphabetTest, ConvertingAgreesWithTheTablesAtEveryPosition) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> anyCode(0, 127);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> pick(0, 9);
    for (int round = 0; round < 500; ++round) {
        std::string codes;
        for (int n = round % 40; n > 0; --n) {
            const int kind = pick(random);
            codes += static_cast<char>(kind == 0  ? kGSMEscape
                                       : kind < 3 ? anyCode(random)
                                                  : letter(random));
        }
        std::string expectedNarrow;
        std::string expectedUTF8;
        for (size_t i = 0; i < codes.size(); ++i) {
            const int code = static_cast<unsigned char>(codes[i]);
            expectedNarrow += static_cast<char>(GSMAlphabet[code]);
            if (code != kGSMEscape) {
                std::string one;
                AppendGSMCodesAsUTF8(one, codes.substr(i, 1));
                expectedUTF8 += one;
            } else if (i + 1 == codes.size()) {
                expectedUTF8 += ' ';
            } else {
                const std::string pair = codes.substr(i, 2);
                expectedNarrow +=
                    static_cast<char>(GSMAlphabet[static_cast<unsigned char>(pair[1])]);
                std::string two;
                AppendGSMCodesAsUTF8(two, pair);
                expectedUTF8 += two;
                ++i;
            }
        }
        std::string utf8 = "front ";
        std::string converted = codes;
        ConvertGSMCodes(converted, utf8);
        ASSERT_EQ(converted, expectedNarrow) << round;
        ASSERT_EQ(utf8, "front " + expectedUTF8) << round;
        ASSERT_EQ(UTF8Of(codes), expectedUTF8) << round;
    }
}

TEST(GSMDefaultAlphabetTest, ConvertsEveryCodeToTheNarrowTable) {
    std::string codes;
    for (int code = 0; code < 128; ++code) {
        if (code != kGSMEscape) {
            codes += static_cast<char>(code);
        }
    }
    std::string utf8;
    std::string narrow = codes;
    ConvertGSMCodes(narrow, utf8);
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(narrow[i]),
                  GSMAlphabet[static_cast<unsigned char>(codes[i])])
            << static_cast<int>(codes[i]);
    }
    EXPECT_EQ(utf8, UTF8Of(codes));
}

}  // namespace
}  // namespace atsms
