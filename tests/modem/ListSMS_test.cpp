// Stored messages without deleting them: the listing with index, storage, stored status and
// decoded fields, an entry that cannot be decoded, a read and a deletion by index; on the
// virtual clock and the fake modem.
#include <string>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "support/MessageScripts.h"
#include "support/ModemHarness.h"

namespace {

using atsms::test::Dialogue;
using atsms::test::kDeliver;
using atsms::test::kServiceCentre;
using atsms::test::kStatusReport;
using atsms::test::kSubmit;
using atsms::test::ModemHarness;
using atsms::test::Preparation;
using atsms::test::ReadAnswer;
using atsms::test::Script;
using atsms::test::StoredPdu;

std::string Entry(int index, int status, const StoredPdu& pdu) {
    return "+CMGL: " + std::to_string(index) + "," + std::to_string(status) + ",," +
           std::to_string(pdu.tpduOctets) + "\r\n" + pdu.hex + "\r\n";
}

// A deliver cut in its user data.
const StoredPdu kCut{kDeliver.hex.substr(0, 30), kDeliver.tpduOctets};

class ListSMSTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress(kServiceCentre.c_str());
        h.modem.SetPacing(atsms::PACING_ANSWER);
    }
    // The storage is chosen first (which prepares the modem), then the dialogue follows.
    void Expect(const Dialogue& dialogue) {
        Script(*h.fake, Preparation() +
                            Dialogue{{"AT+CPMS=\"SM\"\r", "+CPMS: 4,20,4,20,4,20\r\n\r\nOK\r\n"}} +
                            dialogue);
        ASSERT_TRUE(h.modem.DoSelectSMSStorage("SM"));
    }
    bool Deleted() const {
        for (const std::string& command : h.fake->WrittenCommands()) {
            if (command.compare(0, 7, "AT+CMGD") == 0) {
                return true;
            }
        }
        return false;
    }
    ModemHarness h;
};

TEST_F(ListSMSTest, ListsEveryStoredStatusWithItsFieldsAndDeletesNothing) {
    Expect({{"AT+CMGL=4\r", Entry(1, 0, kDeliver) + Entry(2, 2, kSubmit) +
                                Entry(5, 1, kStatusReport) + Entry(9, 3, kSubmit) + "\r\nOK\r\n"}});
    ASSERT_EQ(h.modem.DoListSMS(), 4);
    const struct {
        int index;
        int stored;
        int type;
        const char* number;
        const char* text;
        const char* centreISO;
        const char* dischargeISO;
        int reference;
    } expected[] = {
        {1, atsms::SMS_STORED_UNREAD, 0, "+4912345678", "hello", "2025-08-13T12:45:03+02:00", "",
         -1},
        {2, atsms::SMS_STORED_UNSENT, 1, "0123456789", "Test", "", "", 5},
        {5, atsms::SMS_STORED_READ, 2, "+4912345678", "", "2025-08-13T12:45:03+02:00",
         "2025-08-13T12:46:04+02:00", 42},
        {9, atsms::SMS_STORED_SENT, 1, "0123456789", "Test", "", "", 5},
    };
    for (int i = 0; i < 4; ++i) {
        const auto& e = expected[i];
        ASSERT_TRUE(h.modem.SelectListedSMS(i)) << i;
        EXPECT_EQ(h.modem.GetRecvSMSIndex(), e.index) << i;
        EXPECT_EQ(h.modem.GetRecvSMSStorage(), "SM") << i;
        EXPECT_EQ(h.modem.GetRecvSMSStoredStatus(), e.stored) << i;
        EXPECT_EQ(h.modem.GetRecvSMSMessageType(), e.type) << i;
        EXPECT_EQ(h.modem.GetRecvSMSSenderPhoneNumber(), e.number) << i;
        EXPECT_EQ(h.modem.GetRecvSMSTextUTF8(), e.text) << i;
        EXPECT_EQ(h.modem.GetRecvSMSServiceCentreTimestampISO(), e.centreISO) << i;
        EXPECT_EQ(h.modem.GetRecvSMSTimestampISO(), e.dischargeISO) << i;
        EXPECT_EQ(h.modem.GetRecvSMSReferenceNumber(), e.reference) << i;
    }
    EXPECT_EQ(h.modem.GetRecvSMSPDU(), kSubmit.hex);
    EXPECT_FALSE(Deleted());
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(ListSMSTest, AnUndecodableEntryIsListedWithItsRawPdu) {
    Expect({{"AT+CMGL=4\r", Entry(3, 0, kCut) + Entry(4, 0, kDeliver) + "\r\nOK\r\n"}});
    ASSERT_EQ(h.modem.DoListSMS(), 2);
    ASSERT_TRUE(h.modem.SelectListedSMS(1));  // the fields of a decoded entry do not linger
    EXPECT_FALSE(h.modem.SelectListedSMS(0));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_SMS_LENGTH);
    EXPECT_EQ(h.modem.GetRecvSMSIndex(), 3);
    EXPECT_EQ(h.modem.GetRecvSMSStoredStatus(), atsms::SMS_STORED_UNREAD);
    EXPECT_EQ(h.modem.GetRecvSMSPDU(), kCut.hex);
    EXPECT_EQ(h.modem.GetRecvSMSMessageType(), -1);
    EXPECT_EQ(h.modem.GetRecvSMSTextUTF8(), "");
    EXPECT_EQ(h.modem.GetRecvSMSSenderPhoneNumber(), "");
}

TEST_F(ListSMSTest, AnEntryWhoseUserDataRunsPastItsLineIsNotShownShortened) {
    // The header announces the line in full; TP-UDL 9 claims more than its five octets.
    const StoredPdu longer{"00040A91942143658700005280312154308009E8329BFD06", 23};
    // An erased record, and a phone that appends a quote to a whole PDU.
    const StoredPdu erased{"00" + std::string(46, 'F'), 23};
    const StoredPdu quoted{kDeliver.hex + "\"", 23};
    Expect({{"AT+CMGL=4\r",
             Entry(1, 1, longer) + Entry(2, 1, erased) + Entry(3, 1, quoted) + "\r\nOK\r\n"}});
    ASSERT_EQ(h.modem.DoListSMS(), 3);
    EXPECT_FALSE(h.modem.SelectListedSMS(0));
    EXPECT_EQ(h.modem.GetRecvSMSPDU(), longer.hex);
    EXPECT_EQ(h.modem.GetRecvSMSText(), "");
    EXPECT_FALSE(h.modem.SelectListedSMS(1));
    EXPECT_EQ(h.modem.GetRecvSMSMessageType(), -1);
    ASSERT_TRUE(h.modem.SelectListedSMS(2));
    EXPECT_EQ(h.modem.GetRecvSMSTextUTF8(), "hello");
}

TEST_F(ListSMSTest, EntriesOutOfRangeAreRefused) {
    Expect({{"AT+CMGL=4\r", Entry(1, 1, kDeliver) + "\r\nOK\r\n"}});
    ASSERT_EQ(h.modem.DoListSMS(), 1);
    for (const int i : {-1, 1, 100}) {
        EXPECT_FALSE(h.modem.SelectListedSMS(i)) << i;
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT) << i;
    }
}

TEST_F(ListSMSTest, EmptyFailedAndCutListings) {
    const struct {
        const char* answer;
        int count;
    } cases[] = {
        {"OK\r\n", 0},
        {"+CMS ERROR: 321\r\n", -1},
    };
    bool first = true;
    for (const auto& c : cases) {
        if (first) {
            Expect({{"AT+CMGL=4\r", c.answer}});
            first = false;
        } else {
            Script(*h.fake, {{"AT+CMGL=4\r", c.answer}});
        }
        EXPECT_EQ(h.modem.DoListSMS(), c.count) << c.answer;
    }
    // A listing whose final result never comes would lose what is behind the cut.
    h.modem.SetReadTimeout(2000);
    Script(*h.fake, {{"AT+CMGL=4\r", Entry(1, 1, kDeliver)}});
    EXPECT_EQ(h.modem.DoListSMS(), -1);
    EXPECT_FALSE(h.modem.SelectListedSMS(0));
}

TEST_F(ListSMSTest, ReadByIndexKeepsTheMessageStored) {
    Expect({{"AT+CMGR=7\r", ReadAnswer(kStatusReport, 0)},
            {"AT+CMGR=8\r",
             "+CMGR: 1,," + std::to_string(kCut.tpduOctets) + "\r\n" + kCut.hex + "\r\n\r\nOK\r\n"},
            {"AT+CMGR=9\r", "+CMS ERROR: 321\r\n"}});
    EXPECT_EQ(h.modem.DoReadSMSAt(7), 2);
    EXPECT_EQ(h.modem.GetRecvSMSIndex(), 7);
    EXPECT_EQ(h.modem.GetRecvSMSStorage(), "SM");
    EXPECT_EQ(h.modem.GetRecvSMSStoredStatus(), atsms::SMS_STORED_UNREAD);
    EXPECT_EQ(h.modem.GetRecvSMSStatusReport(), 70);
    EXPECT_EQ(h.modem.GetRecvSMSTimestampISO(), "2025-08-13T12:46:04+02:00");
    EXPECT_EQ(h.modem.GetRecvSMSPDU(), kStatusReport.hex);

    EXPECT_EQ(h.modem.DoReadSMSAt(8), -1);
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_SMS_LENGTH);
    EXPECT_EQ(h.modem.GetRecvSMSPDU(), kCut.hex);
    EXPECT_EQ(h.modem.GetRecvSMSIndex(), 8);
    EXPECT_EQ(h.modem.GetRecvSMSStatusReport(), -1);

    EXPECT_EQ(h.modem.DoReadSMSAt(9), 255);
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_CMS_BASE + 321);
    EXPECT_FALSE(Deleted());
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(ListSMSTest, DeleteByIndexSaysWhetherTheModemDidIt) {
    Expect({{"AT+CMGD=3\r", "OK\r\n"}, {"AT+CMGD=4\r", "+CMS ERROR: 500\r\n"}});
    EXPECT_TRUE(h.modem.DoDeleteSMSAt(3));
    EXPECT_FALSE(h.modem.DoDeleteSMSAt(4));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_CMS_BASE + 500);
    EXPECT_FALSE(h.modem.DoDeleteSMSAt(-1));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_SMS_INDEX);
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(ListSMSTest, TheClassicReadFillsTheStoredFieldsToo) {
    Script(*h.fake, Preparation() + Dialogue{{"AT+CMGL=4\r", Entry(6, 0, kDeliver) + "\r\nOK\r\n"},
                                             {"AT+CMGR=6\r", ReadAnswer(kDeliver, 0)},
                                             {"AT+CMGD=6\r", "OK\r\n"}});
    EXPECT_EQ(h.modem.DoReadSMS(), 0);
    EXPECT_EQ(h.modem.GetRecvSMSIndex(), 6);
    EXPECT_EQ(h.modem.GetRecvSMSStoredStatus(), atsms::SMS_STORED_UNREAD);
    EXPECT_EQ(h.modem.GetRecvSMSServiceCentreTimestamp(), "2025-08-13 12:45:03");
    EXPECT_EQ(h.modem.GetRecvSMSServiceCentreTimestampISO(), "2025-08-13T12:45:03+02:00");
    EXPECT_EQ(h.modem.GetRecvSMSStorage(), "");
}

}  // namespace
