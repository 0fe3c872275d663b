#include "sim/SubmitPdu.h"

#include <gtest/gtest.h>

namespace atsms::sim {
namespace {

struct RefusedCase {
    const char* name;
    const char* pdu;
    int length;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class SimSubmitRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SimSubmitRefused, IsNoSubmit) {
    EXPECT_FALSE(ParseSubmit(GetParam().pdu, GetParam().length).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, SimSubmitRefused,
    ::testing::Values(RefusedCase{"LengthOneShort", "0011000A9194214365870000FF05E8329BFD06", 17},
                      RefusedCase{"LengthOneOver", "0011000A9194214365870000FF05E8329BFD06", 19},
                      RefusedCase{"OddDigits", "0011000A9194214365870000FF05E8329BFD0", 18},
                      RefusedCase{"NotHex", "0011000A9194214365870000FF05E8329BFDZZ", 18},
                      RefusedCase{"Empty", "", 1},
                      RefusedCase{"Deliver", "0004000A9194214365870000FF05E8329BFD06", 18},
                      RefusedCase{"UserDataShort", "0011000A9194214365870000FF06E8329BFD06", 18},
                      RefusedCase{"UserDataLong", "0011000A9194214365870000FF04E8329BFD06", 18},
                      RefusedCase{"AddressRunsOver", "0011001491942143", 7},
                      RefusedCase{"SeptetsOver160", "0011000A9194214365870000FFA1", 13},
                      RefusedCase{"HeaderLongerThanUserData", "0051000A9194214365870000FF0209AA",
                                  15}),
    [](const ::testing::TestParamInfo<RefusedCase>& tested) {
        return std::string(tested.param.name);
    });

TEST(SimSubmitPdu, ReadsTheLibrarysSubmit) {
    // What the library's encoder builds for "hello" to +491234567 with a status report.
    std::optional<SubmitMessage> m = ParseSubmit("003100099194214365F70000FF05E8329BFD06", 18);
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(m->statusReportRequest);
    EXPECT_FALSE(m->udhi);
    EXPECT_EQ(m->destination, "+491234567");
    EXPECT_EQ(m->dcs, 0);
    EXPECT_EQ(m->udl, 5);
    EXPECT_EQ(m->userData, "E8329BFD06");
}

TEST(SimSubmitPdu, AcceptsAServiceCentrePartNationalNumbersAndLowerCase) {
    // As gammu sends it: the service centre in front, which n does not count.
    std::optional<SubmitMessage> m = ParseSubmit(
        "0791947101670000"
        "1100"
        "0A811032547698"
        "0000FF04d4f29c0e",
        17);
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(m->statusReportRequest);
    EXPECT_EQ(m->destination, "0123456789");
    EXPECT_EQ(m->userData, "D4F29C0E");
}

TEST(SimSubmitPdu, ValidityPeriodFormatDecidesItsLength) {
    // No validity period (VPF 00), then an absolute one of seven octets (VPF 11).
    EXPECT_TRUE(ParseSubmit("0001000A919421436587000005E8329BFD06", 17).has_value());
    EXPECT_TRUE(ParseSubmit("0019000A9194214365870000"
                            "52803121543080"
                            "05E8329BFD06",
                            24)
                    .has_value());
    EXPECT_FALSE(ParseSubmit("0019000A9194214365870000FF05E8329BFD06", 18).has_value());
}

TEST(SimSubmitPdu, OctetCodedUserDataCountsOctets) {
    // UCS2 "Hi" with a concatenation header: TP-UDL counts octets.
    std::optional<SubmitMessage> m = ParseSubmit(
        "0051000A9194214365870008FF0A"
        "050003AB0201"
        "00480069",
        23);
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(m->udhi);
    EXPECT_EQ(m->dcs, 8);
    EXPECT_EQ(m->udl, 10);
}

TEST(SimSubmitPdu, SeptetCodingByScheme) {
    EXPECT_TRUE(IsSeptetCoding(0x00));
    EXPECT_TRUE(IsSeptetCoding(0x10));   // class 0
    EXPECT_FALSE(IsSeptetCoding(0x04));  // 8-bit
    EXPECT_FALSE(IsSeptetCoding(0x08));  // UCS2
    EXPECT_FALSE(IsSeptetCoding(0x20));  // compressed
    EXPECT_TRUE(IsSeptetCoding(0xF0));
    EXPECT_FALSE(IsSeptetCoding(0xF4));
    EXPECT_FALSE(IsSeptetCoding(0xE0));
    EXPECT_TRUE(IsSeptetCoding(0xC0));
}

}  // namespace
}  // namespace atsms::sim
