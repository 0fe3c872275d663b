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

}  // namespace
}  // namespace atsms
