// Notifications: the AT+CNMI setting chosen from what the modem offers, each form waited for
// without polling (+CMTI, +CDSI, +CDS with and without its acknowledgement), notifications
// that came inside another command's answer, a line that hangs up; on the virtual clock and
// the fake modem.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "support/MessageScripts.h"
#include "support/ModemHarness.h"

namespace {

using atsms::test::Dialogue;
using atsms::test::kDeliver;
using atsms::test::kServiceCentre;
using atsms::test::kStatusReport;
using atsms::test::ModemHarness;
using atsms::test::Preparation;
using atsms::test::Script;

const std::string kAllOffered = "+CNMI: (0-3),(0-3),(0-3),(0-2),(0,1)\r\n\r\nOK\r\n";
const std::string kDirectOnly = "+CNMI: (0-2),(0-3),(0),(0,1),(0,1)\r\n\r\nOK\r\n";
// The status report of kStatusReport as a direct notification, without a service-centre
// part as most modems give it.
const std::string kDirectReport = "+CDS: 24\r\n" + kStatusReport.hex.substr(2) + "\r\n";

Dialogue Enabling(const std::string& offer, const std::string& command, int service) {
    return {{"AT+CNMI=?\r", offer},
            {command, "OK\r\n"},
            {"AT+CSMS?\r", "+CSMS: " + std::to_string(service) + ",1,1,1\r\n\r\nOK\r\n"}};
}

class NotificationsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress(kServiceCentre.c_str());
        h.modem.SetPacing(atsms::PACING_ANSWER);
    }
    void Enable(const std::string& offer = kAllOffered,
                const std::string& command = "AT+CNMI=2,1,0,2,0\r", int service = 0) {
        Script(*h.fake, Preparation() + Enabling(offer, command, service));
        ASSERT_TRUE(h.modem.DoEnableNotifications());
        ASSERT_EQ(h.fake->PendingExpectations(), 0u);
        h.fake->ClearObservations();
    }
    ModemHarness h;
};

TEST_F(NotificationsTest, StoredReportsChosenWhereOfferedElseDirectOnes) {
    Enable(kAllOffered, "AT+CNMI=2,1,0,2,0\r");
    ModemHarness other;
    ASSERT_TRUE(other.Connect());
    other.modem.SetServiceCenterAddress(kServiceCentre.c_str());
    Script(*other.fake, Preparation() + Enabling(kDirectOnly, "AT+CNMI=2,1,0,1,0\r", 1));
    EXPECT_TRUE(other.modem.DoEnableNotifications());
    EXPECT_EQ(other.fake->PendingExpectations(), 0u);
}

TEST_F(NotificationsTest, ARefusedSettingIsFollowedByTheNextBest) {
    Script(*h.fake, Preparation() + Dialogue{{"AT+CNMI=?\r", "ERROR\r\n"},
                                             {"AT+CNMI=2,1,0,2,0\r", "+CMS ERROR: 303\r\n"},
                                             {"AT+CNMI=1,1,0,2,0\r", "ERROR\r\n"},
                                             {"AT+CNMI=3,1,0,2,0\r", "ERROR\r\n"},
                                             {"AT+CNMI=2,1,0,1,0\r", "OK\r\n"},
                                             {"AT+CSMS?\r", "ERROR\r\n"}});
    EXPECT_TRUE(h.modem.DoEnableNotifications());
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(NotificationsTest, NoSettingTakenFails) {
    Dialogue dialogue = Preparation() + Dialogue{{"AT+CNMI=?\r", kDirectOnly}};
    for (const char* command : {"AT+CNMI=2,1,0,1,0\r", "AT+CNMI=1,1,0,1,0\r", "AT+CNMI=2,1,0,0,0\r",
                                "AT+CNMI=1,1,0,0,0\r"}) {
        dialogue.push_back({command, "+CMS ERROR: 500\r\n"});
    }
    Script(*h.fake, dialogue);
    EXPECT_FALSE(h.modem.DoEnableNotifications());
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_CMS_BASE + 500);
}

TEST_F(NotificationsTest, EachStoredFormIsReturnedWhenItArrivesWithoutPolling) {
    Enable();
    const struct {
        std::string line;
        int kind;
        const char* storage;
        int index;
    } cases[] = {
        {"\r\n+CMTI: \"SM\",3\r\n", atsms::NOTIFY_MESSAGE, "SM", 3},
        {"\r\n+CDSI: \"SR\",12\r\n", atsms::NOTIFY_REPORT_STORED, "SR", 12},
        {"\r\n+CMTI: \"ME\",0\r\n", atsms::NOTIFY_MESSAGE, "ME", 0},
    };
    for (const auto& c : cases) {
        const std::uint64_t start = h.clock->Now();
        h.fake->DeliverAt(start + 700, c.line);
        EXPECT_EQ(h.modem.DoWaitForNotification(5000), c.kind) << c.line;
        EXPECT_EQ(h.clock->Now() - start, 700u) << c.line;
        EXPECT_EQ(h.modem.GetNotificationStorage(), c.storage);
        EXPECT_EQ(h.modem.GetNotificationIndex(), c.index);
    }
    EXPECT_TRUE(h.fake->Writes().empty());
}

TEST_F(NotificationsTest, NothingWithinTheLimitIsNoneAfterTheWholeLimit) {
    Enable();
    const std::uint64_t start = h.clock->Now();
    h.fake->DeliverAt(start + 100, "\r\n^RSSI:10\r\n\r\nRING\r\n");
    EXPECT_EQ(h.modem.DoWaitForNotification(3000), atsms::NOTIFY_NONE);
    EXPECT_EQ(h.clock->Now() - start, 3000u);
    EXPECT_TRUE(h.fake->Writes().empty());
}

TEST_F(NotificationsTest, ALineCutBetweenWaitsIsJoined) {
    Enable();
    const std::uint64_t start = h.clock->Now();
    h.fake->DeliverAt(start + 100, "\r\n+CMTI: \"S");
    EXPECT_EQ(h.modem.DoWaitForNotification(500), atsms::NOTIFY_NONE);
    h.fake->DeliverAt(start + 900, "M\",17\r\n");
    EXPECT_EQ(h.modem.DoWaitForNotification(500), atsms::NOTIFY_MESSAGE);
    EXPECT_EQ(h.modem.GetNotificationIndex(), 17);
}

// A line cut where the wait ends or an answer ends is finished by what follows, never
// taken for a result ("0\r" of "^RSSI:10" is the numeric OK).
TEST_F(NotificationsTest, ALineCutBetweenAWaitAndACommandIsNoAnswer) {
    Enable();
    const std::string read = "AT+CMGR=4\r\r\n+CMGR: 0,,23\r\n" + kDeliver.hex + "\r\n\r\nOK\r\n";
    h.fake->DeliverAt(h.clock->Now() + 10, "\r\n+CMTI: \"SM\",4\r\n\r\n^RSSI:1");
    EXPECT_EQ(h.modem.DoWaitForNotification(1000), atsms::NOTIFY_MESSAGE);
    h.fake->OnChunks("AT+CMGR=4\r", {{1, "0\r\n"}, {3, read + "\r\n+CMTI: \"SM\",5"}});
    ASSERT_EQ(h.modem.DoReadSMSAt(4), 0);
    EXPECT_EQ(h.modem.GetRecvSMSTextUTF8(), "hello");
    h.fake->DeliverAt(h.clock->Now() + 10, "\r\n");
    EXPECT_EQ(h.modem.DoWaitForNotification(1000), atsms::NOTIFY_MESSAGE);
    EXPECT_EQ(h.modem.GetNotificationIndex(), 5);
}

TEST_F(NotificationsTest, DirectReportIsDecodedAndAcknowledgedUnderService1) {
    const struct {
        int service;
        bool acknowledged;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        ModemHarness m;
        ASSERT_TRUE(m.Connect());
        m.modem.SetServiceCenterAddress(kServiceCentre.c_str());
        m.modem.SetPacing(atsms::PACING_ANSWER);
        Script(*m.fake, Preparation() + Enabling(kDirectOnly, "AT+CNMI=2,1,0,1,0\r", c.service));
        ASSERT_TRUE(m.modem.DoEnableNotifications());
        m.fake->ClearObservations();
        if (c.acknowledged) {
            Script(*m.fake, {{"AT+CNMA\r", "OK\r\n"}});
        }
        // The PDU line comes in two pieces.
        const std::uint64_t start = m.clock->Now();
        m.fake->DeliverAt(start + 200, "\r\n" + kDirectReport.substr(0, 30));
        m.fake->DeliverAt(start + 260, kDirectReport.substr(30));
        EXPECT_EQ(m.modem.DoWaitForNotification(5000), atsms::NOTIFY_REPORT);
        EXPECT_EQ(m.modem.GetRecvSMSMessageType(), 2);
        EXPECT_EQ(m.modem.GetRecvSMSReferenceNumber(), 42);
        EXPECT_EQ(m.modem.GetRecvSMSStatusReport(), 70);
        EXPECT_EQ(m.modem.GetRecvSMSSenderPhoneNumber(), "+4912345678");
        EXPECT_EQ(m.modem.GetRecvSMSTimestampISO(), "2025-08-13T12:46:04+02:00");
        EXPECT_EQ(m.modem.GetRecvSMSIndex(), -1);
        EXPECT_EQ(m.modem.GetRecvSMSStoredStatus(), -1);
        EXPECT_EQ(m.modem.GetNotificationIndex(), -1);
        const std::vector<std::string> written = m.fake->WrittenCommands();
        EXPECT_EQ(written.size(), c.acknowledged ? 1u : 0u) << c.service;
        EXPECT_EQ(m.fake->PendingExpectations(), 0u);
    }
}

TEST_F(NotificationsTest, AnUnreadableDirectReportKeepsItsRawPdu) {
    const struct {
        const char* name;
        std::string pdu;
    } cases[] = {
        {"cut short", "062A0A91"},
        // Whole by the header's length, but its discharge time is not decimal.
        {"discharge time not decimal", "062A0A919421436587528031215430805280312164F08000"},
        {"reserved message type", "072A0A919421436587528031215430805280312164408000"},
    };
    Enable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.fake->DeliverAt(h.clock->Now() + 10, "\r\n+CDS: 24\r\n" + c.pdu + "\r\n");
        EXPECT_EQ(h.modem.DoWaitForNotification(1000), atsms::NOTIFY_REPORT);
        EXPECT_EQ(h.modem.GetRecvSMSMessageType(), -1);
        EXPECT_EQ(h.modem.GetRecvSMSPDU(), c.pdu);
        EXPECT_EQ(h.modem.GetRecvSMSStatusReport(), -1);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_SMS_LENGTH);
    }
}

// Notifications that come in the middle of an answer are returned first, oldest first,
// without a wait, under either pacing.
TEST_P(NotificationsTest, NotificationsInsideAnAnswerAreNotLost) {
    h.modem.SetPacing(GetParam());
    Enable();
    Script(*h.fake, {{"AT+CPMS=\"SM\"\r", "+CPMS: 1,20,1,20,1,20\r\n\r\n+CMTI: \"SM\",4\r\n\r\n" +
                                              kDirectReport + "\r\nOK\r\n"},
                     {"AT+CMGL=4\r", "+CMGL: 1,1,,23\r\n" + kDeliver.hex +
                                         "\r\n\r\n+CDSI: \"SR\",2\r\n\r\nOK\r\n"}});
    ASSERT_TRUE(h.modem.DoSelectSMSStorage("SM"));
    EXPECT_EQ(h.modem.GetSMSStorageUsed(), 1);
    ASSERT_EQ(h.modem.DoListSMS(), 1);
    ASSERT_TRUE(h.modem.SelectListedSMS(0));
    EXPECT_EQ(h.modem.GetRecvSMSTextUTF8(), "hello");
    const std::uint64_t start = h.clock->Now();
    EXPECT_EQ(h.modem.DoWaitForNotification(5000), atsms::NOTIFY_MESSAGE);
    EXPECT_EQ(h.modem.GetNotificationIndex(), 4);
    EXPECT_EQ(h.modem.DoWaitForNotification(5000), atsms::NOTIFY_REPORT);
    EXPECT_EQ(h.modem.GetRecvSMSReferenceNumber(), 42);
    EXPECT_EQ(h.modem.DoWaitForNotification(5000), atsms::NOTIFY_REPORT_STORED);
    EXPECT_EQ(h.modem.GetNotificationStorage(), "SR");
    EXPECT_EQ(h.modem.GetNotificationIndex(), 2);
    EXPECT_EQ(h.clock->Now(), start);
    EXPECT_EQ(h.modem.DoWaitForNotification(100), atsms::NOTIFY_NONE);
}

INSTANTIATE_TEST_SUITE_P(Pacing, NotificationsTest,
                         ::testing::Values(atsms::PACING_ANSWER, atsms::PACING_FIXED));

TEST_F(NotificationsTest, ALineThatHangsUpOrAClosedPortEndsTheWait) {
    Enable();
    h.fake->forcedWait = atsms::WaitResult::Stopped;
    EXPECT_EQ(h.modem.DoWaitForNotification(1000), -1);
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_COMPORT_READ);
    h.fake->forcedWait = atsms::WaitResult::Received;
    h.modem.Disconnect();
    EXPECT_EQ(h.modem.DoWaitForNotification(1000), -1);
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_COMPORT_NOT_AVAILABLE);
}

TEST_F(NotificationsTest, ANewPreparationSwitchesThemOnAgain) {
    Enable();
    // A failed send leaves the modem to be prepared again, and the reset of the preparation
    // switches notifications off.
    Script(*h.fake, {{"AT+CMGS=18\r", "+CMS ERROR: 38\r\n"}});
    h.modem.DoSendSMS("+4912345678", "hello", false, 1);
    h.fake->ClearObservations();
    Script(*h.fake,
           Preparation() + Dialogue{{"AT+CNMI=2,1,0,2,0\r", "OK\r\n"}, {"AT+CMGL=4\r", "OK\r\n"}});
    h.modem.SetPacing(atsms::PACING_ANSWER);
    EXPECT_EQ(h.modem.DoListSMS(), 0);
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

}  // namespace
