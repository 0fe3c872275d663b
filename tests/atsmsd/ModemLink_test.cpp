#include "atsmsd/ModemLink.h"

#include <gtest/gtest.h>

#include <atsms/ErrorCodes.h>

#include "support/FakeModem.h"
#include "support/VirtualClock.h"

namespace atsms::smsd {
namespace {

TEST(OperatorFromAnswer, Forms) {
    EXPECT_EQ(OperatorFromAnswer("\r\n+COPS: 0,0,\"Telekom.de\",7\r\n\r\nOK\r\n"), "Telekom.de");
    EXPECT_EQ(OperatorFromAnswer("+COPS: 0,2,26201\r\nOK"), "26201");
    EXPECT_EQ(OperatorFromAnswer("+COPS: 0\r\nOK"), "");
    EXPECT_EQ(OperatorFromAnswer("OK"), "");
}

TEST(SignalFromAnswer, Forms) {
    EXPECT_EQ(SignalFromAnswer("\r\n+CSQ: 20,99\r\n\r\nOK\r\n"), 20);
    EXPECT_EQ(SignalFromAnswer("+CSQ:99,99"), 99);
    EXPECT_EQ(SignalFromAnswer("+CSQ: ,99"), -1);
    EXPECT_EQ(SignalFromAnswer("ERROR"), -1);
}

TEST(CModemLink, NoModemNoConnection) {
    CModemLink link("/nonexistent/tty", 9600, "", "");
    EXPECT_FALSE(link.Connect());
    std::vector<StoredMessage> messages;
    EXPECT_FALSE(link.List(messages));
    EXPECT_EQ(link.Send("+4917", "x", SendOptions{}).parts, -1);
    StoredMessage report;
    EXPECT_EQ(link.Wait(0, report), -1);
    link.Disconnect();
}

TEST(CModemLink, ThePortsProblemAsThePortDiagnosisTellsIt) {
    CModemLink missing("/nonexistent/tty", 9600, "", "");
    EXPECT_FALSE(missing.Connect());
    EXPECT_EQ(missing.DescribeConnectFailure(), "there is no device /nonexistent/tty");
    CModemLink file("/etc/hostname", 9600, "", "");
    EXPECT_FALSE(file.Connect());
    EXPECT_EQ(file.DescribeConnectFailure(), "/etc/hostname is no device, so no serial port");
}

TEST(CModemLink, ASilentModemIsProbedWithAShortLimit) {
    auto clock = std::make_shared<test::VirtualClock>();
    auto modem = std::make_shared<test::FakeModem>(clock);
    modem->Silent("AT\r").Silent("AT\r").Silent("AT\r");
    CModemLink link("/dev/fake", 9600, "", "", modem, clock);
    // The first silence takes the whole limit; then it is asked with the short one.
    std::uint64_t start = clock->Now();
    EXPECT_FALSE(link.Connect());
    EXPECT_EQ(link.GetLastError(), atsms::ERR_MODEM_NOT_AVAILABLE);
    EXPECT_GE(clock->Now() - start, 10'000u);
    for (int probe = 0; probe < 2; ++probe) {
        start = clock->Now();
        EXPECT_FALSE(link.Connect());
        EXPECT_LT(clock->Now() - start, kSilentProbeMs + 500u);
        EXPECT_GE(clock->Now() - start, kSilentProbeMs);
    }
    EXPECT_EQ(link.DescribeConnectFailure(), "");  // the port opened
}

}  // namespace
}  // namespace atsms::smsd
