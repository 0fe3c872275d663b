#include "pdu/GSMCharacterCodes.h"

#include <gtest/gtest.h>

#include "pdu/GSMDefaultAlphabet.h"

namespace atsms {
namespace {

TEST(GSMCharacterCodesTest, EveryCodeOfTheDefaultAlphabetComesBack) {
    for (int code = 0; code < 128; ++code) {
        if (code == kGSMEscape) {
            continue;
        }
        const GSMCodes codes = GSMCodesOf(GSMDefaultCharacter(code));
        ASSERT_EQ(codes.count, 1) << code;
        EXPECT_EQ(codes.code[0], code);
    }
}

TEST(GSMCharacterCodesTest, EveryCharacterOfTheExtensionTableTakesTheEscape) {
    const struct {
        char32_t character;
        int code;
    } cases[] = {
        {U'\f', 10}, {U'^', 20}, {U'{', 40}, {U'}', 41}, {U'\\', 47},
        {U'[', 60},  {U'~', 61}, {U']', 62}, {U'|', 64}, {U'\u20AC', 101},
    };
    for (const auto& c : cases) {
        const GSMCodes codes = GSMCodesOf(c.character);
        ASSERT_EQ(codes.count, 2) << c.code;
        EXPECT_EQ(codes.code[0], kGSMEscape);
        EXPECT_EQ(codes.code[1], c.code);
    }
}

TEST(GSMCharacterCodesTest, OnlyExactCharactersHaveCodes) {
    const struct {
        const char* name;
        char32_t character;
        int count;
        int code;
    } cases[] = {
        {"blank is code 32, not the escape", U' ', 1, 32},
        {"line feed", U'\n', 1, 10},
        {"carriage return", U'\r', 1, 13},
        {"Greek capital delta", U'\u0394', 1, 16},
        {"German sharp s", U'\u00DF', 1, 30},
        {"small c cedilla", U'\u00E7', 0, 0},
        {"grave accent", U'`', 0, 0},
        {"tab", U'\t', 0, 0},
        {"Greek capital alpha, a look-alike of A", U'\u0391', 0, 0},
        {"Cyrillic", U'\u0416', 0, 0},
        {"emoji", U'\U0001F600', 0, 0},
        {"NUL", U'\0', 0, 0},
    };
    for (const auto& c : cases) {
        const GSMCodes codes = GSMCodesOf(c.character);
        EXPECT_EQ(codes.count, c.count) << c.name;
        if (c.count == 1) {
            EXPECT_EQ(codes.code[0], c.code) << c.name;
        }
    }
}

}  // namespace
}  // namespace atsms
