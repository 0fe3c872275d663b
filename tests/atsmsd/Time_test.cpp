#include "atsmsd/Time.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(FormatIsoTime, UtcSeconds) {
    EXPECT_EQ(FormatIsoTime(0), "");
    EXPECT_EQ(FormatIsoTime(1'798'093'845'999), "2026-12-24T06:30:45Z");
}

TEST(ParseTimestamp, WithZones) {
    struct Case {
        const char* text;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"2026-12-24T06:30:45Z", 1'798'093'845'000},
        {"2026-12-24T07:30:45+01:00", 1'798'093'845'000},
        {"2026-12-24T05:00:45-0130", 1'798'093'845'000},
        {"2026-12-24 06:30:45+00:00", 1'798'093'845'000},
        {"2026-13-24T06:30:45Z", 0},
        {"2026-12-24", 0},
        {"2026-12-24T06:30:45+1", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTimestamp(c.text), c.ms) << c.text;
    }
}

TEST(ParseRfc3339, OnlyWithAZone) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"2026-12-24T06:30:45Z", true, 1'798'093'845'000},
        {"2026-12-24t06:30:45z", true, 1'798'093'845'000},
        {"2026-12-24T07:30:45+01:00", true, 1'798'093'845'000},
        {"2026-12-24T06:30:45.25Z", true, 1'798'093'845'250},
        {"2026-12-24T06:30:45.123456-00:00", true, 1'798'093'845'123},
        {"2026-12-24T06:30:45", false, 0},       // no zone: whose time?
        {"2026-12-24 06:30:45Z", false, 0},      // not the form
        {"2026-12-24T06:30:45+0100", false, 0},  // RFC 3339 has the colon
        {"2026-12-24T06:30:45.Z", false, 0},
        {"tomorrow", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t ms = 0;
        EXPECT_EQ(ParseRfc3339(c.text, ms), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
}

TEST(ParseTimestamp, WithoutZoneIsLocalTime) {
    const std::int64_t local = ParseTimestamp("2026-12-24 06:30:45");
    // Whatever the zone of the machine, within 14 hours of UTC.
    EXPECT_LE(local > 1'798'093'845'000 ? local - 1'798'093'845'000 : 1'798'093'845'000 - local,
              14LL * 3600 * 1000);
}

}  // namespace
}  // namespace atsms::smsd
