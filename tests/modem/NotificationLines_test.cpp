// The AT+CNMI settings offered and chosen, the message service, and the notification lines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "modem/NotificationLines.h"

namespace {

using Offer = std::vector<std::vector<int>>;

TEST(NotificationLinesTest, OfferedValuesSpreadRangesAndLists) {
    EXPECT_EQ(atsms::OfferedValues("+CNMI: (0-2),(0-3),(0,2),(0-1,3),(0,1)"),
              (Offer{{0, 1, 2}, {0, 1, 2, 3}, {0, 2}, {0, 1, 3}, {0, 1}}));
    EXPECT_EQ(atsms::OfferedValues("+CNMI: (2),( 1 ),(),(0)"), (Offer{{2}, {1}, {}, {0}}));
    EXPECT_EQ(atsms::OfferedValues("+CNMI: 0,1"), Offer{});
}

TEST(NotificationLinesTest, StoredReportsAndBufferingPreferred) {
    const struct {
        const char* offer;
        std::vector<std::string> commands;
    } cases[] = {
        {"+CNMI: (0-3),(0-3),(0-3),(0-2),(0,1)",
         {"AT+CNMI=2,1,0,2,0\r", "AT+CNMI=1,1,0,2,0\r", "AT+CNMI=3,1,0,2,0\r",
          "AT+CNMI=2,1,0,1,0\r", "AT+CNMI=1,1,0,1,0\r", "AT+CNMI=3,1,0,1,0\r",
          "AT+CNMI=2,1,0,0,0\r", "AT+CNMI=1,1,0,0,0\r", "AT+CNMI=3,1,0,0,0\r"}},
        // No stored reports, only direct ones; mode 1 only; bfr 1 only.
        {"+CNMI: (1),(0-2),(0),(0,1),(1)", {"AT+CNMI=1,1,0,1,1\r", "AT+CNMI=1,1,0,0,1\r"}},
        // No reports at all.
        {"+CNMI: (0-2),(0-3),(0),(0),(0,1)", {"AT+CNMI=2,1,0,0,0\r", "AT+CNMI=1,1,0,0,0\r"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(atsms::NotificationCommands(atsms::OfferedValues(c.offer)), c.commands)
            << c.offer;
    }
}

TEST(NotificationLinesTest, NothingOfferedTriesTheBestFirst) {
    const std::vector<std::string> commands = atsms::NotificationCommands({});
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "AT+CNMI=2,1,0,2,0\r");
    EXPECT_EQ(commands.back(), "AT+CNMI=3,1,0,0,0\r");
}

TEST(NotificationLinesTest, MessageService) {
    EXPECT_EQ(atsms::MessageServiceOf("+CSMS: 1,1,1,1"), 1);
    EXPECT_EQ(atsms::MessageServiceOf("+CSMS: 0,1,1,1"), 0);
    EXPECT_EQ(atsms::MessageServiceOf("+CSMS: 128"), 128);
    EXPECT_EQ(atsms::MessageServiceOf("+CSMS: x,1"), -1);
    EXPECT_EQ(atsms::MessageServiceOf("+CPMS: 1,1"), -1);
}

TEST(NotificationLinesTest, KindsOfLines) {
    EXPECT_EQ(atsms::NotificationKindOf("+CMTI: \"SM\",3"), atsms::NOTIFY_MESSAGE);
    EXPECT_EQ(atsms::NotificationKindOf("+CDSI: \"SR\",1"), atsms::NOTIFY_REPORT_STORED);
    EXPECT_EQ(atsms::NotificationKindOf("+CDS: 24\r\n00AB"), atsms::NOTIFY_REPORT);
    EXPECT_EQ(atsms::NotificationKindOf("+CMT: ,23\r\n00AB"), -1);
    EXPECT_EQ(atsms::NotificationKindOf("RING"), -1);
    EXPECT_EQ(atsms::NotificationKindOf("^RSSI:10"), -1);
}

TEST(NotificationLinesTest, StoredNotificationGivesStorageAndIndex) {
    const struct {
        const char* line;
        bool ok;
        const char* storage;
        int index;
    } cases[] = {
        {"+CMTI: \"SM\",3", true, "SM", 3}, {"+CDSI: \"SR\", 12", true, "SR", 12},
        {"+CMTI: ME,0", true, "ME", 0},     {"+CMTI: \"SM\"", false, "", -1},
        {"+CMTI: \"SM\",x", false, "", -1}, {"+CMTI: \"SM\",", false, "", -1},
    };
    for (const auto& c : cases) {
        std::string storage;
        int index = -1;
        EXPECT_EQ(atsms::ParseStoredNotification(c.line, storage, index), c.ok) << c.line;
        EXPECT_EQ(storage, c.storage) << c.line;
        EXPECT_EQ(index, c.index) << c.line;
    }
}

TEST(NotificationLinesTest, DirectReportGetsAnEmptyCentrePartWhenItHasNone) {
    const std::string tpdu = "062A0A919421436587528031215430805280312164408046";  // 24 octets
    const struct {
        std::string notification;
        bool ok;
        std::string pdu;
    } cases[] = {
        {"+CDS: 24\r\n" + tpdu, true, "00" + tpdu},  {"+CDS: 24\r\n00" + tpdu, true, "00" + tpdu},
        {"+CDS: ,24\r\n" + tpdu, true, "00" + tpdu}, {"+CDS: 24\r\n", false, ""},
        {"+CDS: x\r\n" + tpdu, false, ""},           {"+CDS: 24", false, ""},
    };
    for (const auto& c : cases) {
        std::string pdu;
        long octets = 0;
        EXPECT_EQ(atsms::ParseDirectReport(c.notification, pdu, octets), c.ok) << c.notification;
        EXPECT_EQ(pdu, c.pdu) << c.notification;
        if (c.ok) {
            EXPECT_EQ(octets, 24);
        }
    }
}

}  // namespace
