#include <gtest/gtest.h>

#include "pdu/SMSPDU.h"

namespace atsms {
namespace {

TEST(TimestampTest, FormatsSwappedSemiOctets) {
    const struct {
        const char* stamp;
        const char* text;
    } cases[] = {
        {"52803121543080", "2025-08-13 12:45:03"},
        {"52803121644080", "2025-08-13 12:46:04"},
        {"99213200000000", "2099-12-23 00:00:00"},
        {"00101000000023", "2000-01-01 00:00:00"},  // the time zone is not shown
        {"ab cdefghijklm", "20ba-c -ed gf:ih:kj"},  // copied unchecked
    };
    for (const auto& c : cases) {
        std::string out;
        DecodeTimestamp(out, c.stamp);
        EXPECT_EQ(out, c.text) << c.stamp;
    }
}

TEST(TimestampTest, AppendsToWhatTheOutputHeld) {
    std::string out = "at ";
    DecodeTimestamp(out, "52803121543080");
    EXPECT_EQ(out, "at 2025-08-13 12:45:03");
}

TEST(TimestampTest, LeavesTheOutputAloneUnlessFourteenCharacters) {
    const char* stamps[] = {"", "5", "5280312154308", "528031215430800", "52803121543080\r\n"};
    for (const char* stamp : stamps) {
        std::string out = "kept";
        DecodeTimestamp(out, stamp);
        EXPECT_EQ(out, "kept") << stamp;
    }
}

TEST(TimestampTest, ISOFormKeepsTheTimeZoneInQuarterHours) {
    const struct {
        const char* stamp;
        const char* iso;
    } cases[] = {
        {"52803121543080", "2025-08-13T12:45:03+02:00"},
        {"52803121543000", "2025-08-13T12:45:03+00:00"},
        {"5280312154304A", "2025-08-13T12:45:03-06:00"},  // sign bit set: behind UTC
        {"52803121543012", "2025-08-13T12:45:03+05:15"},  // 21 quarters
        {"52803121543097", "2025-08-13T12:45:03+19:45"},  // the most the octet carries: 79
        {"5280312154309F", "2025-08-13T12:45:03-19:45"},
        {"5280312154304a", "2025-08-13T12:45:03-06:00"},
        {"5280312154302B", "2025-08-13T12:45:03-08:00"},  // 32 quarters, behind
    };
    for (const auto& c : cases) {
        std::string out = "at ";
        AppendTimestampISO(out, c.stamp);
        EXPECT_EQ(out, std::string("at ") + c.iso) << c.stamp;
    }
}

TEST(TimestampTest, ISOFormLeavesOutTimeStampsThatAreNotDigits) {
    const char* stamps[] = {"",
                            "5280312154308",
                            "528031215430800",
                            "5280312154308G",
                            "52803121543A80",
                            "ab cdefghijklm",
                            "52803121543A8 "};
    for (const char* stamp : stamps) {
        std::string out = "kept";
        AppendTimestampISO(out, stamp);
        EXPECT_EQ(out, "kept") << stamp;
    }
}

}  // namespace
}  // namespace atsms
