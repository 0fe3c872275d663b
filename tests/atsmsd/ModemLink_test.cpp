#include "atsmsd/ModemLink.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace atsms::smsd
