// The two static text operations of the public class, called without a modem object.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

namespace {

TEST(ErrorTextTest, ErrorMessagesThroughThePublicClass) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {atsms::ERR_NONE_YET, "Unknown error (CMS)."},
        {atsms::ERR_MODEM_ANSWER_ERROR, "GSM modem answer: ERRORCRLF"},
        {atsms::ERR_SMS_TOO_LONG, "SMS message is too long."},
        {atsms::ERR_INVALID_ARGUMENT, "Invalid character in a command argument."},
        {0, "Unknown error."},
        {atsms::ERR_CME_BASE + 100, "Unknown error"},
        {atsms::ERR_CME_BASE + 999, "Unknown error (CME)."},
        {atsms::ERR_CMS_BASE + 300, "ME Failure"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CGSMModem::GetErrorMessage(c.code), c.text) << "code " << c.code;
    }
}

TEST(ErrorTextTest, DeliveryStatusTextsThroughThePublicClass) {
    EXPECT_EQ(CGSMModem::GetDeliveryStatusText(0), "Short message delivered successfully.");
    EXPECT_EQ(CGSMModem::GetDeliveryStatusText(0x48), "Message deleted by SMSC.");
    // -1 is what the getter gives when the last message read was no status report.
    EXPECT_EQ(CGSMModem::GetDeliveryStatusText(-1), "Unknown error.");
    EXPECT_EQ(CGSMModem::GetDeliveryStatusText(74), "Unknown error.");
}

}  // namespace
