#include "atsmsd/Duration.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(ParseDuration, Forms) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {"90", true, 90},      {"90s", true, 90},   {"5m", true, 300},
        {"2h", true, 7200},    {"1d", true, 86400}, {"1w", true, 604800},
        {"1h30m", true, 5400}, {"0s", true, 0},     {"", false, 0},
        {"m", false, 0},       {"5x", false, 0},    {"1h30", false, 0},
        {"-5m", false, 0},     {"5 m", false, 0},   {"99999999999999s", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t seconds = -1;
        EXPECT_EQ(ParseDuration(c.text, seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        } else {
            EXPECT_EQ(seconds, -1) << c.text;
        }
    }
}

TEST(MinutesRoundedUp, PartMinutesCountWhole) {
    EXPECT_EQ(MinutesRoundedUp(0), 0);
    EXPECT_EQ(MinutesRoundedUp(1), 1);
    EXPECT_EQ(MinutesRoundedUp(60), 1);
    EXPECT_EQ(MinutesRoundedUp(61), 2);
}

}  // namespace
}  // namespace atsms::smsd
