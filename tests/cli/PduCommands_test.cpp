#include <gtest/gtest.h>

#include "CapturedOutput.h"
#include "cli/Commands.h"
#include "pdu/SMSPDU.h"

namespace atsms::cli {
namespace {

// An SMS-DELIVER from +4912345678 (7-bit, "Hello"), a status report, and the SMS-SUBMIT
// that pdu encode +4912345678 Hello gives.
const std::string kDeliver =
    "0004"
    "0A91942143658700005280312154308005C8329BFD06";
const std::string kReport =
    "0006"
    "2A"
    "0A91942143658752803121543080528031215430800"
    "0";
const std::string kSubmit = "0011000A9194214365870000FF05C8329BFD06";

std::string Missing(const std::string& hex) {
    CSMSPDU pdu;
    pdu.Init();
    pdu.m_strPDU = hex;
    pdu.Decode();
    return WhatIsMissing(pdu);
}

TEST(WhatIsMissing, NamesWhatACutShortPduLacks) {
    const struct {
        const char* name;
        std::string hex;
        const char* missing;
    } cases[] = {
        {"whole deliver", kDeliver, ""},
        {"deliver with bytes behind", kDeliver + "00", ""},
        {"deliver short of one octet", kDeliver.substr(0, kDeliver.size() - 2),
         "the end of its user data (4 of 5 octets)"},
        {"deliver without user data", kDeliver.substr(0, kDeliver.size() - 10),
         "the end of its user data (0 of 5 octets)"},
        {"deliver cut in its time stamp", kDeliver.substr(0, 30), "its user-data length"},
        {"whole status report", kReport, ""},
        {"status report without status", kReport.substr(0, kReport.size() - 2), "its status"},
        {"whole submit", kSubmit, ""},
        {"submit cut in its address", kSubmit.substr(0, 12), "its user-data length"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Missing(c.hex), c.missing) << c.name;
    }
}

}  // namespace
}  // namespace atsms::cli
