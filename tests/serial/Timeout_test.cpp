#include "serial/Timeout.h"

#include <gtest/gtest.h>

#include "support/VirtualClock.h"

namespace atsms {
namespace {

struct TimeoutCase {
    std::uint32_t startTick;
    std::uint32_t limit;
    std::uint64_t advance;
    bool expired;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.startTick << "+" << c.limit << " after " << c.advance;
}

class TimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeoutTest, ExpiresStrictlyAfterTheLimit) {
    const TimeoutCase& c = GetParam();
    test::VirtualClock clock(c.startTick);
    CTimeout t(clock);
    t.Start(c.limit);
    clock.Advance(c.advance);
    EXPECT_EQ(t.IsExpired(), c.expired);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeoutTest,
    ::testing::Values(TimeoutCase{1000, 500, 0, false}, TimeoutCase{1000, 500, 500, false},
                      TimeoutCase{1000, 500, 501, true},
                      // The deadline lies beyond the counter's wrap.
                      TimeoutCase{0xFFFFFF00u, 0x200, 0x100, false},
                      TimeoutCase{0xFFFFFF00u, 0x200, 0x200, false},
                      TimeoutCase{0xFFFFFF00u, 0x200, 0x201, true},
                      // The deadline before the wrap, the counter past both it and zero.
                      TimeoutCase{0xFFFFFC00u, 0x100, 0x500, true}, TimeoutCase{0, 0, 1, true},
                      TimeoutCase{0, 0, 0, false}));

TEST(TimeoutFields, RecordTheWrap) {
    test::VirtualClock clock(0xFFFFFFF0u);
    CTimeout t(clock);
    t.Start(0x20);
    EXPECT_EQ(t.m_dwStartTick, 0xFFFFFFF0u);
    EXPECT_EQ(t.m_dwDeadline, 0x10u);
    EXPECT_TRUE(t.m_bWrapped);
    clock.Advance(0x18);
    EXPECT_FALSE(t.IsExpired());
    EXPECT_FALSE(t.m_bWrapped);
}

}  // namespace
}  // namespace atsms
