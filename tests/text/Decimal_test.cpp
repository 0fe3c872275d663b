#include "text/Decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace atsms {
namespace {

TEST(ParseDecimal, ReadsLikeAtoi) {
    const struct {
        std::string text;
        long value;
    } cases[] = {{"", 0},    {" \t\r\n42,", 42}, {"-3", -3}, {"+7x", 7},
                 {"abc", 0}, {" 12 34", 12},     {"--1", 0}, {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    }
}

TEST(ParseBoundedDecimal, TakesTheWholeTextWithinTheBoundsAndTheSignsAllowed) {
    constexpr long long kUnread = 4242;
    const struct {
        const char* text;
        long long low;
        long long high;
        DecimalSign sign;
        long long value;  // kUnread: refused
    } cases[] = {
        {"0", 0, 255, DecimalSign::kNone, 0},
        {"255", 0, 255, DecimalSign::kNone, 255},
        {"256", 0, 255, DecimalSign::kNone, kUnread},
        {"007", 0, 255, DecimalSign::kNone, 7},
        {"-1", -5, 5, DecimalSign::kNone, kUnread},
        {"+1", -5, 5, DecimalSign::kNone, kUnread},
        {"-5", -5, 5, DecimalSign::kMinusOnly, -5},
        {"-6", -5, 5, DecimalSign::kMinusOnly, kUnread},
        {"+5", -5, 5, DecimalSign::kMinusOnly, kUnread},
        {"+5", -5, 5, DecimalSign::kEither, 5},
        {"-", -5, 5, DecimalSign::kEither, kUnread},
        {"+", -5, 5, DecimalSign::kEither, kUnread},
        {"", 0, 5, DecimalSign::kEither, kUnread},
        {" 1", 0, 5, DecimalSign::kEither, kUnread},
        {"1 ", 0, 5, DecimalSign::kEither, kUnread},
        {"\t1", 0, 5, DecimalSign::kEither, kUnread},
        {"1x", 0, 5, DecimalSign::kEither, kUnread},
        {"--1", -5, 5, DecimalSign::kEither, kUnread},
        {"9223372036854775807", LLONG_MIN, LLONG_MAX, DecimalSign::kEither, LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN, LLONG_MAX, DecimalSign::kEither, LLONG_MIN},
        {"9223372036854775808", LLONG_MIN, LLONG_MAX, DecimalSign::kEither, kUnread},
        {"-9223372036854775809", LLONG_MIN, LLONG_MAX, DecimalSign::kEither, kUnread},
        {"99999999999999999999999", 0, 255, DecimalSign::kNone, kUnread},
    };
    for (const auto& c : cases) {
        long long value = kUnread;
        EXPECT_EQ(ParseBoundedDecimal(c.text, c.low, c.high, c.sign, value), c.value != kUnread)
            << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ParseBoundedDecimal, ReadsIntoAnInt) {
    int value = 0;
    EXPECT_TRUE(ParseBoundedDecimal("-2147483648", INT_MIN, INT_MAX, DecimalSign::kEither, value));
    EXPECT_EQ(value, INT_MIN);
    EXPECT_FALSE(ParseBoundedDecimal("2147483648", INT_MIN, INT_MAX, DecimalSign::kEither, value));
    EXPECT_EQ(value, INT_MIN);
}

}  // namespace
}  // namespace atsms
