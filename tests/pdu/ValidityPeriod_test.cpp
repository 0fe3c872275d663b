#include "pdu/ValidityPeriod.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

constexpr int kHour = 60;
constexpr int kDay = 24 * kHour;
constexpr int kWeek = 7 * kDay;

TEST(ValidityPeriodTest, RoundsUpToTheNextStep) {
    const struct {
        int minutes;
        int octet;
    } cases[] = {
        {-5, -1},
        {0, -1},
        {1, 0},
        {5, 0},
        {6, 1},
        {30, 5},
        {12 * kHour, 143},
        {12 * kHour + 1, 144},
        {13 * kHour, 145},
        {24 * kHour, 167},
        {24 * kHour + 1, 168},
        {2 * kDay, 168},
        {30 * kDay, 196},
        {30 * kDay + 1, 197},
        {5 * kWeek, 197},
        {63 * kWeek, 255},
        {63 * kWeek + 1, 255},
        {1 << 30, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RelativeValidityOctet(c.minutes), c.octet) << c.minutes;
    }
}

// Every octet is the shortest period that covers its own minutes, and a minute more needs the
// next octet: the ranges meet without gaps or overlaps.
TEST(ValidityPeriodTest, EveryOctetIsTheTightestFit) {
    for (int octet = 0; octet < 256; ++octet) {
        const int minutes = RelativeValidityMinutes(octet);
        EXPECT_EQ(RelativeValidityOctet(minutes), octet) << octet;
        if (octet < 255) {
            EXPECT_EQ(RelativeValidityOctet(minutes + 1), octet + 1) << octet;
            EXPECT_LT(minutes, RelativeValidityMinutes(octet + 1)) << octet;
        }
    }
    EXPECT_EQ(RelativeValidityMinutes(0), kShortestValidityMinutes);
    EXPECT_EQ(RelativeValidityMinutes(255), kLongestValidityMinutes);
}

}  // namespace
}  // namespace atsms
