#include "sim/AtArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace atsms::sim::at {
namespace {

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

TEST(SimAtArguments, ParseIntTakesASignedDecimalOfAtMostNineCharacters) {
    const IntCase cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"+7", true, 7},
        {"-12", true, -12},
        {"999999999", true, 999999999},
        {"1000000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1a", false, 0},
        {" 1", false, 0},
        {"0x10", false, 0},
    };
    for (const IntCase& c : cases) {
        int value = -99;
        EXPECT_EQ(ParseInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(SimAtArguments, ParseIntInKeepsToItsBounds) {
    int value = 0;
    EXPECT_TRUE(ParseIntIn("0", 0, 2, value));
    EXPECT_TRUE(ParseIntIn("2", 0, 2, value));
    EXPECT_FALSE(ParseIntIn("3", 0, 2, value));
    EXPECT_FALSE(ParseIntIn("-1", 0, 2, value));
}

TEST(SimAtArguments, AddressTypesFollowTheLeadingPlus) {
    EXPECT_EQ(AddressType("+4917"), "145");
    EXPECT_EQ(AddressType("017"), "129");
    EXPECT_EQ(AddressType(""), "129");
    const std::vector<std::string> international = {"x", "4917", "145"};
    const std::vector<std::string> national = {"x", "4917", "129"};
    EXPECT_EQ(WithAddressType("4917", international, 2), "+4917");
    EXPECT_EQ(WithAddressType("+4917", international, 2), "+4917");
    EXPECT_EQ(WithAddressType("4917", national, 2), "4917");
    EXPECT_EQ(WithAddressType("4917", international, 3), "4917");  // no type given
}

TEST(SimAtArguments, NumbersCompareWithoutTheirInternationalPrefix) {
    EXPECT_EQ(StripPlus("+4917"), "4917");
    EXPECT_EQ(StripPlus("004917"), "4917");
    EXPECT_EQ(StripPlus("04917"), "04917");
    EXPECT_EQ(StripPlus(""), "");
}

TEST(SimAtArguments, TwoDigitsDropTheSignAndTheHundreds) {
    EXPECT_EQ(TwoDigits(5), "05");
    EXPECT_EQ(TwoDigits(-8), "08");
    EXPECT_EQ(TwoDigits(2025), "25");
    EXPECT_EQ(Upper("sm\"me\""), "SM\"ME\"");
    EXPECT_EQ(Quote("SM"), "\"SM\"");
}

}  // namespace
}  // namespace atsms::sim::at
