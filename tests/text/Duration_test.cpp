#include "text/Duration.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

constexpr long kLimit = 63L * 7 * 24 * 60;

TEST(Duration, ReadsANumberAndItsUnit) {
    const struct {
        const char* text;
        bool valid;
        long minutes;
    } cases[] = {
        {"30m", true, 30},      {"1m", true, 1},     {"12h", true, 720},
        {"2d", true, 2880},     {"4w", true, 40320}, {"63w", true, kLimit},
        {"441d", true, kLimit}, {"007h", true, 420}, {"64w", false, 0},
        {"635041m", false, 0},  {"0m", false, 0},    {"m", false, 0},
        {"30", false, 0},       {"30s", false, 0},   {"-5m", false, 0},
        {"+5m", false, 0},      {"5 m", false, 0},   {"1.5h", false, 0},
        {"", false, 0},         {"5M", false, 0},    {"99999999999999w", false, 0},
    };
    for (const auto& c : cases) {
        long minutes = -7;
        EXPECT_EQ(ParseDurationMinutes(c.text, kLimit, minutes), c.valid) << c.text;
        EXPECT_EQ(minutes, c.valid ? c.minutes : -7) << c.text;
    }
}

}  // namespace
}  // namespace atsms
