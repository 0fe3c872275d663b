#include "atsmsd/WarningLimiter.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(WarningLimiter, OneLinePerSourceAndMinuteWithTheCount) {
    std::int64_t now = 1'000'000;
    CWarningLimiter limiter([&now] { return now; });
    std::int64_t heldBack = -1;
    ASSERT_TRUE(limiter.Admit("10.0.0.1", heldBack));
    EXPECT_EQ(heldBack, 0);
    for (int i = 0; i < 5999; ++i) {
        now += 10;
        EXPECT_FALSE(limiter.Admit("10.0.0.1", heldBack));
    }
    // Another source has its own minute.
    ASSERT_TRUE(limiter.Admit("10.0.0.2", heldBack));
    EXPECT_EQ(heldBack, 0);
    now = 1'000'000 + 60'000;
    ASSERT_TRUE(limiter.Admit("10.0.0.1", heldBack));
    EXPECT_EQ(heldBack, 5999);
    EXPECT_FALSE(limiter.Admit("10.0.0.1", heldBack));
    now += 60'000;
    ASSERT_TRUE(limiter.Admit("10.0.0.1", heldBack));
    EXPECT_EQ(heldBack, 1);
}

TEST(WarningLimiter, ManySourcesAtOnceShareOneLine) {
    std::int64_t now = 5'000;
    CWarningLimiter limiter([&now] { return now; });
    std::int64_t heldBack = 0;
    int lines = 0;
    for (int i = 0; i < 100'000; ++i) {
        lines += limiter.Admit("10." + std::to_string(i), heldBack) ? 1 : 0;
    }
    EXPECT_LE(lines, 4097);
    now += 60'000;
    // Their minute over, the old sources are forgotten and new ones get their line.
    EXPECT_TRUE(limiter.Admit("192.168.0.1", heldBack));
    EXPECT_TRUE(limiter.Admit("10.5", heldBack));
}

}  // namespace
}  // namespace atsms::smsd
