#include "cli/Utf8.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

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
