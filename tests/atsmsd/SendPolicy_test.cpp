#include "atsmsd/SendPolicy.h"

#include <atsms/ErrorCodes.h>
#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

constexpr std::uint32_t Cms(std::uint32_t n) {
    return atsms::ERR_CMS_BASE + n;
}

TEST(JudgeSendFailure, ByErrorClass) {
    struct Case {
        std::uint32_t error;
        int partsSent;
        bool pduWritten;
        SendVerdict verdict;
    };
    const Case cases[] = {
        // Errors that may pass, refused by the modem: nothing went out.
        {atsms::ERR_CME_BASE + 14, 0, false, SendVerdict::Retry},
        {Cms(38), 0, true, SendVerdict::Retry},
        {Cms(41), 0, true, SendVerdict::Retry},
        {Cms(42), 0, true, SendVerdict::Retry},
        {Cms(47), 0, true, SendVerdict::Retry},
        {Cms(314), 0, true, SendVerdict::Retry},
        {Cms(331), 0, true, SendVerdict::Retry},
        {Cms(332), 0, true, SendVerdict::Retry},
        {Cms(500), 0, true, SendVerdict::Retry},
        {atsms::ERR_NO_PROMPT, 0, false, SendVerdict::Retry},
        // Errors that will not pass.
        {Cms(1), 0, true, SendVerdict::Fail},
        {Cms(21), 0, true, SendVerdict::Fail},
        {Cms(50), 0, true, SendVerdict::Fail},
        {Cms(69), 0, true, SendVerdict::Fail},
        {Cms(96), 0, true, SendVerdict::Fail},
        {Cms(195), 0, true, SendVerdict::Fail},
        {Cms(304), 0, true, SendVerdict::Fail},
        {atsms::ERR_INVALID_ARGUMENT, 0, false, SendVerdict::Fail},
        {atsms::ERR_INVALID_UTF8, 0, false, SendVerdict::Fail},
        {atsms::ERR_SMS_TOO_LONG, 0, false, SendVerdict::Fail},
        // The PDU went out and no refusal came back: it may have been sent.
        {atsms::ERR_COMPORT_TIMEOUT, 0, true, SendVerdict::Unknown},
        {atsms::ERR_COMPORT_READ, 2, true, SendVerdict::Unknown},
        {atsms::ERR_COMPORT_WRITE, 0, true, SendVerdict::Unknown},
        // Nothing written: the modem went away before.
        {atsms::ERR_COMPORT_TIMEOUT, 0, false, SendVerdict::Retry},
        {atsms::ERR_COMPORT_NOT_AVAILABLE, 0, false, SendVerdict::Retry},
        // Parts went out before a refusal: sending again would send them twice.
        {Cms(38), 2, true, SendVerdict::Fail},
        {atsms::ERR_COMPORT_TIMEOUT, 1, false, SendVerdict::Fail},
        // The SIM.
        {atsms::ERR_PIN_REFUSED, 0, false, SendVerdict::StopModem},
        {atsms::ERR_PIN_EMPTY, 0, false, SendVerdict::StopModem},
        {atsms::ERR_ENTER_PUK, 0, false, SendVerdict::StopModem},
        {atsms::ERR_CME_BASE + 16, 0, false, SendVerdict::StopModem},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JudgeSendFailure(c.error, c.partsSent, c.pduWritten), c.verdict)
            << c.error << " " << c.partsSent << " " << c.pduWritten;
    }
}

TEST(RetryDelayMs, DoublesUpToTheLongest) {
    EXPECT_EQ(RetryDelayMs(1, 1000, 5000), 1000);
    EXPECT_EQ(RetryDelayMs(2, 1000, 5000), 2000);
    EXPECT_EQ(RetryDelayMs(3, 1000, 5000), 4000);
    EXPECT_EQ(RetryDelayMs(4, 1000, 5000), 5000);
    EXPECT_EQ(RetryDelayMs(100, 1000, 5000), 5000);
}

TEST(DescribeError, TheCodeReadBackAsALabel) {
    EXPECT_EQ(ErrorCodeOf(DescribeError(Cms(38))), "cms:38");
    EXPECT_EQ(ErrorCodeOf(DescribeError(atsms::ERR_CME_BASE + 14) + " after 3 attempts"), "cme:14");
    EXPECT_EQ(ErrorCodeOf(DescribeError(atsms::ERR_PIN_REFUSED)), "atsms:17");
    EXPECT_EQ(ErrorCodeOf("the database failed"), "other");
    EXPECT_EQ(ErrorCodeOf("error x"), "other");
}

TEST(DescribeError, CodesByKind) {
    EXPECT_EQ(DescribeError(Cms(38)).rfind("+CMS ERROR: 38", 0), 0u);
    EXPECT_EQ(DescribeError(atsms::ERR_CME_BASE + 14).rfind("+CME ERROR: 14", 0), 0u);
    EXPECT_EQ(DescribeError(atsms::ERR_PIN_REFUSED).rfind("error 17", 0), 0u);
}

TEST(ErrorKinds, ConnectionAndSim) {
    EXPECT_TRUE(IsConnectionError(atsms::ERR_COMPORT_READ));
    EXPECT_TRUE(IsConnectionError(atsms::ERR_COMPORT_TIMEOUT));
    EXPECT_FALSE(IsConnectionError(Cms(500)));
    EXPECT_TRUE(IsSimLockError(atsms::ERR_PIN_REFUSED));
    EXPECT_FALSE(IsSimLockError(atsms::ERR_COMPORT_READ));
}

}  // namespace
}  // namespace atsms::smsd
