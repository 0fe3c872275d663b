// Receiving messages: preparation, listing, reading, decoding into the getters and deleting,
// with the fixed waits; answers with leftovers in front and answers cut short; on the
// virtual clock and the scripted fake modem.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "support/FailingWriteDevice.h"
#include "support/FakeModem.h"
#include "support/MessageScripts.h"
#include "support/ModemHarness.h"

namespace {

using atsms::test::Commands;
using atsms::test::Dialogue;
using atsms::test::FailingWriteDevice;
using atsms::test::FakeModem;
using atsms::test::kDeliver;
using atsms::test::kDeliverWithCentre;
using atsms::test::kServiceCentre;
using atsms::test::kStatusReport;
using atsms::test::kSubmit;
using atsms::test::ListingAnswer;
using atsms::test::Preparation;
using atsms::test::ReadAnswer;
using atsms::test::Script;
using atsms::test::StoredPdu;
using atsms::test::TestableModem;
using atsms::test::VirtualClock;

constexpr std::uint32_t kUnset = atsms::ERR_NONE_YET;
const std::string kOK = "OK\r\n";

std::string Indexed(const char* command, int index) {
    return command + std::to_string(index) + "\r";
}

// One poll that finds index: the listing, the read and the deletion.
Dialogue Poll(const std::string& listing, int index, const std::string& read,
              const std::string& deletion = kOK) {
    return {{"AT+CMGL=4\r", listing},
            {Indexed("AT+CMGR=", index), read},
            {Indexed("AT+CMGD=", index), deletion}};
}

Dialogue PollOf(int index, const StoredPdu& pdu) {
    return Poll(ListingAnswer({{index, pdu}}), index, ReadAnswer(pdu));
}

// What the six getters hold.
struct Received {
    std::string sender;
    std::string text;
    std::string centreTime;
    std::string dischargeTime;
    int status;
    int reference;
};

const Received kNothingYet{"", "", "", "", -1, -1};
const Received kDeliverFields{"+4912345678", "hello", "2025-08-13 12:45:03", "", -1, -1};
const Received kReportFields{"+4912345678",         "", "2025-08-13 12:45:03",
                             "2025-08-13 12:46:04", 70, 42};
const Received kSubmitFields{"0123456789", "Test", "", "", -1, 5};

class ReadSMSTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake->On("AT\r", "AT\r\r\nOK\r\n");
        ASSERT_TRUE(modem.Connect());
        modem.SetServiceCenterAddress(kServiceCentre.c_str());
        Forget();
    }

    void Forget() {
        fake->ClearObservations();
        clock->ClearSleeps();
    }

    void Reconnect() {
        ASSERT_TRUE(modem.Disconnect());
        fake->On("AT\r", "AT\r\r\nOK\r\n");
        ASSERT_TRUE(modem.Connect());
        Forget();
    }

    // A first poll of an empty storage prepares the modem.
    void MakeReady() {
        Script(*fake, Preparation() + Dialogue{{"AT+CMGL=4\r", kOK}});
        ASSERT_EQ(modem.DoReadSMS(), 255);
        Forget();
    }

    Received Getters() const {
        return {modem.GetRecvSMSSenderPhoneNumber(),      modem.GetRecvSMSText(),
                modem.GetRecvSMSServiceCentreTimestamp(), modem.GetRecvSMSTimestamp(),
                modem.GetRecvSMSStatusReport(),           modem.GetRecvSMSReferenceNumber()};
    }

    void ExpectGetters(const Received& want) const {
        const Received got = Getters();
        EXPECT_EQ(got.sender, want.sender);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.centreTime, want.centreTime);
        EXPECT_EQ(got.dischargeTime, want.dischargeTime);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.reference, want.reference);
    }

    void ExpectScriptPlayedExactly() const {
        EXPECT_TRUE(fake->Unexpected().empty());
        EXPECT_EQ(fake->PendingExpectations(), 0u);
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeModem> fake = std::make_shared<FakeModem>(clock);
    std::shared_ptr<FailingWriteDevice> device = std::make_shared<FailingWriteDevice>(fake);
    TestableModem modem{device, clock};
};

TEST_F(ReadSMSTest, FirstReadPreparesListsReadsAndDeletesWithTheFixedWaits) {
    const Dialogue dialogue = Preparation() + PollOf(3, kDeliver);
    Script(*fake, dialogue);

    EXPECT_EQ(modem.DoReadSMS(), 0);

    EXPECT_EQ(fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
    ExpectGetters(kDeliverFields);
    EXPECT_EQ(modem.GetLastError(), kUnset);
    // The PIN query's pause, then the listing's and the read's; none before the deletion's
    // answer.
    EXPECT_EQ(clock->FixedPauses(), (std::vector<std::uint32_t>{1000, 5000, 1000}));
    const auto& writes = fake->Writes();
    ASSERT_GE(writes.size(), 3u);
    const std::uint64_t list = writes[writes.size() - 3].atMs;
    const std::uint64_t read = writes[writes.size() - 2].atMs;
    const std::uint64_t deletion = writes.back().atMs;
    EXPECT_EQ(read - list, 5000u + 200u);
    EXPECT_EQ(deletion - read, 1000u + 200u);
    EXPECT_EQ(clock->Now() - deletion, 200u);

    // The read prepared the modem for a send as well.
    Forget();
    const Dialogue send = {
        {"AT+CMGS=18\r", "> "},
        {"0011000A9194214365870000FF05E8329BFD06\x1A", "+CMGS: 1\r\n\r\nOK\r\n"}};
    Script(*fake, send);
    EXPECT_EQ(modem.DoSendSMS("+4912345678", "hello", false, 1), 1);
    EXPECT_EQ(fake->WrittenCommands(), Commands(send));
}

TEST_F(ReadSMSTest, EachMessageTypeReplacesAllSixFields) {
    ExpectGetters(kNothingYet);
    MakeReady();
    struct Case {
        const char* name;
        StoredPdu pdu;
        int type;
        Received fields;
    };
    // A deliver after a status report must clear its status, reference and discharge time.
    const Case cases[] = {
        {"status report", kStatusReport, 2, kReportFields},
        {"deliver", kDeliver, 0, kDeliverFields},
        {"stored submit", kSubmit, 1, kSubmitFields},
        {"deliver with service centre", kDeliverWithCentre, 0, kDeliverFields},
    };
    int index = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(*fake, PollOf(index, c.pdu));
        EXPECT_EQ(modem.DoReadSMS(), c.type);
        ExpectGetters(c.fields);
        ExpectScriptPlayedExactly();
        ++index;
    }
    EXPECT_EQ(modem.GetLastError(), kUnset);
}

TEST_F(ReadSMSTest, StoredMessagesAreReadInListingOrderThenNoneIsLeft) {
    MakeReady();
    const Dialogue dialogue =
        Poll(ListingAnswer({{7, kSubmit}, {2, kDeliver}, {4, kStatusReport}}), 7,
             ReadAnswer(kSubmit)) +
        Poll(ListingAnswer({{2, kDeliver}, {4, kStatusReport}}), 2, ReadAnswer(kDeliver)) +
        Poll(ListingAnswer({{4, kStatusReport}}), 4, ReadAnswer(kStatusReport)) +
        Dialogue{{"AT+CMGL=4\r", kOK}};
    Script(*fake, dialogue);

    EXPECT_EQ(modem.DoReadSMS(), 1);
    EXPECT_EQ(modem.DoReadSMS(), 0);
    EXPECT_EQ(modem.DoReadSMS(), 2);
    EXPECT_EQ(modem.DoReadSMS(), 255);

    EXPECT_EQ(fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
    ExpectGetters(kReportFields);
    EXPECT_EQ(modem.GetLastError(), kUnset);
}

TEST_F(ReadSMSTest, HeaderVariantsStillGiveIndexLengthAndPdu) {
    struct Case {
        const char* name;
        int index;
        std::string read;
    };
    const Case cases[] = {
        {"index 0", 0, ReadAnswer(kDeliver)},
        {"no alpha field", 3, "+CMGR: 1,23\r\n" + kDeliver.hex + "\r\n\r\nOK\r\n"},
        {"alpha field given", 3, "+CMGR: 1,\"Anna\",23\r\n" + kDeliver.hex + "\r\n\r\nOK\r\n"},
        {"numeric final result", 3, "+CMGR: 1,,23\r\n" + kDeliver.hex + "\r\n0\r"},
    };
    MakeReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(*fake, Poll(ListingAnswer({{c.index, kDeliver}}), c.index, c.read));
        EXPECT_EQ(modem.DoReadSMS(), 0);
        ExpectGetters(kDeliverFields);
        ExpectScriptPlayedExactly();
    }
}

// Every way a poll can fail, on a prepared modem whose getters hold a status report.
TEST(ReadSMSFailureTest, EachFailureGivesItsResultAndCodeAndKeepsTheFields) {
    struct Case {
        const char* name;
        std::string listing;
        std::optional<std::string> read;      // no value: "AT+CMGR=3\r" is not written
        std::optional<std::string> deletion;  // no value: "AT+CMGD=3\r" is not written
        int result;
        std::uint32_t error;
    };
    const std::string listing = ListingAnswer({{3, kDeliver}});
    const std::string cut = kDeliver.hex.substr(0, 30);
    const std::string centreCut =
        kDeliverWithCentre.hex.substr(0, kDeliverWithCentre.hex.size() - 2);
    const Case cases[] = {
        {"empty storage", kOK, {}, {}, 255, kUnset},
        {"listing ERROR", "ERROR\r\n", {}, {}, 255, atsms::ERR_MODEM_ANSWER_ERROR},
        {"listing +CMS ERROR:", "+CMS ERROR: 321\r\n", {}, {}, 255, 2321},
        {"listing not in time", "", {}, {}, 255, atsms::ERR_COMPORT_TIMEOUT},
        {"no comma after the index",
         "+CMGL: 3\r\n\r\nOK\r\n",
         {},
         {},
         255,
         atsms::ERR_INVALID_SMS_INDEX},
        {"negative index",
         "+CMGL: -1,1,,23\r\n" + kDeliver.hex + "\r\n\r\nOK\r\n",
         {},
         {},
         255,
         atsms::ERR_INVALID_SMS_INDEX},
        {"read ERROR", listing, "ERROR\r\n", {}, 255, atsms::ERR_MODEM_ANSWER_ERROR},
        {"read +CMS ERROR:", listing, "+CMS ERROR: 321\r\n", {}, 255, 2321},
        {"read not in time", listing, "", {}, 255, atsms::ERR_COMPORT_TIMEOUT},
        {"read answered by another kind", listing, "+CMGL: 4,1,,23\r\n", {}, 255, kUnset},
        {"final result alone", listing, kOK, {}, -1, atsms::ERR_INVALID_SMS_LENGTH},
        {"length 0",
         listing,
         "+CMGR: 1,,0\r\n" + kDeliver.hex + "\r\n\r\nOK\r\n",
         {},
         -1,
         atsms::ERR_INVALID_SMS_LENGTH},
        {"length not a number",
         listing,
         "+CMGR: 1,,x\r\n" + kDeliver.hex + "\r\n\r\nOK\r\n",
         {},
         -1,
         atsms::ERR_INVALID_SMS_LENGTH},
        {"PDU line shorter than announced",
         listing,
         "+CMGR: 1,,23\r\n" + cut + "\r\n\r\nOK\r\n",
         {},
         -1,
         atsms::ERR_INVALID_SMS_LENGTH},
        {"one octet short",
         listing,
         "+CMGR: 1,,24\r\n" + kDeliver.hex + "\r\n\r\nOK\r\n",
         {},
         -1,
         atsms::ERR_INVALID_SMS_LENGTH},
        {"cut in the service-centre part",
         listing,
         "+CMGR: 1,,23\r\n0791",
         {},
         -1,
         atsms::ERR_INVALID_SMS_LENGTH},
        {"last octet missing behind a service-centre part",
         listing,
         "+CMGR: 1,,23\r\n" + centreCut + "\r\n\r\nOK\r\n",
         {},
         -1,
         atsms::ERR_INVALID_SMS_LENGTH},
        {"deletion ERROR", listing, ReadAnswer(kDeliver), "ERROR\r\n", 0,
         atsms::ERR_MODEM_ANSWER_ERROR},
        {"deletion not in time", listing, ReadAnswer(kDeliver), "", 0, atsms::ERR_COMPORT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<VirtualClock>();
        auto fake = std::make_shared<FakeModem>(clock);
        TestableModem modem(fake, clock);
        fake->On("AT\r", "AT\r\r\nOK\r\n");
        ASSERT_TRUE(modem.Connect());
        modem.SetServiceCenterAddress(kServiceCentre.c_str());
        Script(*fake, Preparation() + PollOf(1, kStatusReport));
        ASSERT_EQ(modem.DoReadSMS(), 2);
        fake->ClearObservations();

        Dialogue dialogue = {{"AT+CMGL=4\r", c.listing}};
        if (c.read) {
            dialogue.push_back({"AT+CMGR=3\r", *c.read});
        }
        if (c.deletion) {
            dialogue.push_back({"AT+CMGD=3\r", *c.deletion});
        }
        Script(*fake, dialogue);

        EXPECT_EQ(modem.DoReadSMS(), c.result);
        EXPECT_EQ(modem.GetLastError(), c.error);
        EXPECT_EQ(fake->WrittenCommands(), Commands(dialogue));
        const bool decoded = c.result >= 0 && c.result <= 2;
        EXPECT_EQ(modem.GetRecvSMSText(), decoded ? "hello" : "");
        EXPECT_EQ(modem.GetRecvSMSReferenceNumber(), decoded ? -1 : 42);
    }
}

TEST_F(ReadSMSTest, FailedWriteEndsThePollOrOnlyTheDeletion) {
    struct Case {
        const char* failing;
        std::size_t written;  // commands of the poll that reach the modem
        int result;
    };
    const Case cases[] = {
        {"AT+CMGL=", 0, 255},
        {"AT+CMGR=", 1, 255},
        {"AT+CMGD=", 2, 0},
    };
    MakeReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        const Dialogue dialogue = PollOf(3, kDeliver);
        const Dialogue reached(dialogue.begin(),
                               dialogue.begin() + static_cast<std::ptrdiff_t>(c.written));
        Script(*fake, reached);
        device->FailWritesStartingWith(c.failing);

        EXPECT_EQ(modem.DoReadSMS(), c.result);
        EXPECT_EQ(modem.GetLastError(), atsms::ERR_COMPORT_WRITE);
        ExpectScriptPlayedExactly();
        device->FailWritesStartingWith("");
        Forget();
    }
}

TEST_F(ReadSMSTest, FailedPreparationReturnsAtOnceAndTheNextPollPreparesAgain) {
    const Dialogue failing = {{"ATZ\r", "ERROR\r\n"}};
    Script(*fake, failing);
    EXPECT_EQ(modem.DoReadSMS(), -1);
    EXPECT_EQ(fake->WrittenCommands(), Commands(failing));
    EXPECT_EQ(modem.GetLastError(), atsms::ERR_MODEM_ANSWER_ERROR);

    Forget();
    const Dialogue next = Preparation() + PollOf(2, kDeliver);
    Script(*fake, next);
    EXPECT_EQ(modem.DoReadSMS(), 0);
    EXPECT_EQ(fake->WrittenCommands(), Commands(next));
}

TEST_F(ReadSMSTest, LeftoversInFrontOfAnAnswerDoNotDecideIndexOrMessage) {
    struct Case {
        const char* name;
        std::string beforeListing;
        std::string beforeRead;
    };
    const Case cases[] = {
        {"unsolicited line before the listing", "+CMTI: \"SM\",9\r\n", ""},
        {"unsolicited line before the message", "", "+CMTI: \"SM\",4\r\n"},
    };
    MakeReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dialogue dialogue = Poll(c.beforeListing + ListingAnswer({{3, kDeliver}}), 3,
                                       c.beforeRead + ReadAnswer(kDeliver));
        Script(*fake, dialogue);

        EXPECT_EQ(modem.DoReadSMS(), 0);

        EXPECT_EQ(fake->WrittenCommands(), Commands(dialogue));
        ExpectGetters(kDeliverFields);
        Forget();
    }
}

TEST_F(ReadSMSTest, ListingStillArrivingWhenTheMessageIsRead) {
    MakeReady();
    // The listing's pass (5000 ms pause, then 200 ms) ends with its first entry; the second
    // entry comes 100 ms later and stands in front of the echo and answer of the read.
    fake->OnChunks("AT+CMGL=4\r",
                   {{0, "AT+CMGL=4\r\r\n+CMGL: 3,1,,23\r\n" + kDeliver.hex + "\r\n"},
                    {5300, "+CMGL: 5,1,,24\r\n" + kStatusReport.hex + "\r\n\r\nOK\r\n"}});
    fake->OnChunks("AT+CMGR=3\r", {{200, "AT+CMGR=3\r"}, {200, "\r\n" + ReadAnswer(kDeliver)}});
    Script(*fake, {{"AT+CMGD=3\r", kOK}});

    EXPECT_EQ(modem.DoReadSMS(), 0);

    ExpectScriptPlayedExactly();
    ExpectGetters(kDeliverFields);
}

TEST_F(ReadSMSTest, MessageCutShortByAPassIsKeptAndReadInTheNextConnection) {
    MakeReady();
    Script(*fake, PollOf(1, kStatusReport));
    ASSERT_EQ(modem.DoReadSMS(), 2);
    Forget();
    Script(*fake, {{"AT+CMGL=4\r", ListingAnswer({{3, kDeliver}})}});
    // The read's time limit passes while the PDU line is still coming; the rest arrives
    // before the next poll, which sets it aside.
    fake->OnChunks("AT+CMGR=3\r",
                   {{0, "AT+CMGR=3\r\r\n+CMGR: 1,,23\r\n" + kDeliver.hex.substr(0, 20)},
                    {15000, kDeliver.hex.substr(20) + "\r\n\r\nOK\r\n"}});

    EXPECT_EQ(modem.DoReadSMS(), -1);

    EXPECT_EQ(modem.GetLastError(), atsms::ERR_INVALID_SMS_LENGTH);
    EXPECT_EQ(fake->WrittenCommands(), (std::vector<std::string>{"AT+CMGL=4\r", "AT+CMGR=3\r"}));
    ExpectGetters(kReportFields);

    clock->Advance(5000);  // Passed over for the rest of this connection; the next one reads it.
    Reconnect();
    Script(*fake, PollOf(3, kDeliver));
    EXPECT_EQ(modem.DoReadSMS(), 0);
    ExpectScriptPlayedExactly();
    ExpectGetters(kDeliverFields);
}

// The answers to "AT+CMGR=n\r" that leave a listed message unread (error 12).
struct Unreadable {
    const char* name;
    std::string read;
};
// The answer of a real modem for a PDU line that the header announces in full, whatever the
// lengths inside it claim.
std::string AnnouncedWhole(const std::string& hex) {
    return "+CMGR: 1,," + std::to_string(hex.size() / 2 - 1) + "\r\n" + hex + "\r\n\r\nOK\r\n";
}

std::vector<Unreadable> UnreadableAnswers(const StoredPdu& pdu) {
    const std::string length = std::to_string(pdu.tpduOctets);
    return {
        // TP-UDL 9 on five octets of text: the septets are not filled from "\r\n\r\nOK".
        {"user data beyond the line",
         AnnouncedWhole("00040A91942143658700005280312154308009E8329BFD06")},
        {"odd run of digits", "+CMGR: 1,," + length + "\r\n" + pdu.hex + "0\r\n\r\nOK\r\n"},
        {"erased record", AnnouncedWhole("00" + std::string(46, 'F'))},
        {"address of 21 digits", AnnouncedWhole("0004159194214365870921436587F1000052803121543080"
                                                "05E8329BFD06")},
        {"time stamp not decimal",
         AnnouncedWhole("00040A919421436587000052803121543A8005E8329BFD06")},
        {"cut short", "+CMGR: 1,," + length + "\r\n" + pdu.hex.substr(0, 20) + "\r\n\r\nOK\r\n"},
        {"one octet short",
         "+CMGR: 1,," + std::to_string(pdu.tpduOctets + 1) + "\r\n" + pdu.hex + "\r\n\r\nOK\r\n"},
        {"length 0", "+CMGR: 1,,0\r\n" + pdu.hex + "\r\n\r\nOK\r\n"},
        {"final result alone", kOK},
    };
}

TEST_F(ReadSMSTest, UnreadableMessageIsPassedOverAndNeverDeleted) {
    MakeReady();
    for (const Unreadable& u : UnreadableAnswers(kDeliver)) {
        SCOPED_TRACE(u.name);
        const std::string both = ListingAnswer({{1, kDeliver}, {2, kStatusReport}});
        const std::string firstOnly = ListingAnswer({{1, kDeliver}});
        Script(*fake, {{"AT+CMGL=4\r", both}, {"AT+CMGR=1\r", u.read}});
        EXPECT_EQ(modem.DoReadSMS(), -1);
        EXPECT_EQ(modem.GetLastError(), atsms::ERR_INVALID_SMS_LENGTH);

        // The second message within two calls.
        Script(*fake, Poll(both, 2, ReadAnswer(kStatusReport)));
        EXPECT_EQ(modem.DoReadSMS(), 2);
        ExpectGetters(kReportFields);

        // Only the failed one left: nothing to read, as for an empty storage, but error 12.
        for (int poll = 0; poll < 2; ++poll) {
            Script(*fake, {{"AT+CMGL=4\r", firstOnly}});
            EXPECT_EQ(modem.DoReadSMS(), 255);
            EXPECT_EQ(modem.GetLastError(), atsms::ERR_INVALID_SMS_LENGTH);
        }
        ExpectScriptPlayedExactly();
        const std::vector<std::string> written = fake->WrittenCommands();
        EXPECT_EQ(std::count(written.begin(), written.end(), "AT+CMGR=1\r"), 1);
        EXPECT_EQ(std::count(written.begin(), written.end(), "AT+CMGD=1\r"), 0);

        // A new connection tries it again.
        Reconnect();
        Script(*fake, PollOf(1, kDeliver));
        EXPECT_EQ(modem.DoReadSMS(), 0);
        ExpectScriptPlayedExactly();
        ExpectGetters(kDeliverFields);
        Reconnect();
    }
}

TEST_F(ReadSMSTest, UnreadableMessageLeavesTheSixGettersAsTheyWere) {
    MakeReady();
    Script(*fake, PollOf(1, kDeliver));
    ASSERT_EQ(modem.DoReadSMS(), 0);
    Script(*fake,
           {{"AT+CMGL=4\r", ListingAnswer({{2, kDeliver}})},
            {"AT+CMGR=2\r", AnnouncedWhole("00040A91942143658700005280312154308009E8329BFD06")}});
    EXPECT_EQ(modem.DoReadSMS(), -1);
    EXPECT_EQ(modem.GetLastError(), atsms::ERR_INVALID_SMS_LENGTH);
    ExpectGetters(kDeliverFields);
    EXPECT_EQ(modem.GetRecvSMSMessageType(), -1);
    EXPECT_EQ(modem.GetRecvSMSIndex(), 2);
    EXPECT_EQ(modem.GetRecvSMSPDU(), "00040A91942143658700005280312154308009E8329BFD06");
    ExpectScriptPlayedExactly();
}

TEST_F(ReadSMSTest, ReadHeadersAsRealModemsWriteThem) {
    const std::string pdu = kDeliver.hex + "\r\n\r\nOK\r\n";
    const struct {
        const char* name;
        std::string header;
        int storedStatus;
    } cases[] = {
        {"empty alpha", "+CMGR: 1,,23", atsms::SMS_STORED_READ},
        {"quoted empty alpha (Telit)", "+CMGR: 0,\"\",23", atsms::SMS_STORED_UNREAD},
        {"alpha present", "+CMGR: 1,\"Alice\",23", atsms::SMS_STORED_READ},
        {"alpha with a comma", "+CMGR: 1,\"Smith, J\",23", atsms::SMS_STORED_READ},
        {"alpha left out", "+CMGR: 1,23", atsms::SMS_STORED_READ},
        {"index in front (older phones)", "+CMGR: 3,1,,23", atsms::SMS_STORED_READ},
        {"index in front, unread", "+CMGR: 3,0,,23", atsms::SMS_STORED_UNREAD},
        {"blanks around the fields", "+CMGR: 1 , , 23 ", atsms::SMS_STORED_READ},
    };
    MakeReady();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script(*fake, {{"AT+CMGR=3\r", c.header + "\r\n" + pdu}});
        EXPECT_EQ(modem.DoReadSMSAt(3), 0);
        ExpectGetters(kDeliverFields);
        EXPECT_EQ(modem.GetRecvSMSStoredStatus(), c.storedStatus);
        ExpectScriptPlayedExactly();
    }
    // The four-field form with a length that does not cover the PDU is still cut short.
    Script(*fake, {{"AT+CMGR=3\r", "+CMGR: 3,1,,40\r\n" + pdu}});
    EXPECT_EQ(modem.DoReadSMSAt(3), -1);
    EXPECT_EQ(modem.GetLastError(), atsms::ERR_INVALID_SMS_LENGTH);
}

TEST_F(ReadSMSTest, NewMessageUnderTheIndexOfAFailedOneIsRead) {
    MakeReady();
    Script(*fake, {{"AT+CMGL=4\r", ListingAnswer({{3, kDeliver}})}, {"AT+CMGR=3\r", kOK}});
    EXPECT_EQ(modem.DoReadSMS(), -1);
    // Index 3 with another length is another message; index 3 with the same length after it
    // was gone from the listing is one too.
    Script(*fake, PollOf(3, kStatusReport));
    EXPECT_EQ(modem.DoReadSMS(), 2);
    Script(*fake, {{"AT+CMGL=4\r", kOK}});
    EXPECT_EQ(modem.DoReadSMS(), 255);
    Script(*fake, PollOf(3, kDeliver));
    EXPECT_EQ(modem.DoReadSMS(), 0);
    ExpectScriptPlayedExactly();
}

// What the getters beyond the six hold.
struct ReceivedMore {
    std::string textUTF8;
    std::string senderUTF8;
    std::string userData;
    int scheme;
    int messageClass;
    int reference;
    int part;
    int total;
};

ReceivedMore MoreGetters(const CGSMModem& modem) {
    return {modem.GetRecvSMSTextUTF8(),     modem.GetRecvSMSSenderUTF8(),
            modem.GetRecvSMSUserData(),     modem.GetRecvSMSDataCodingScheme(),
            modem.GetRecvSMSMessageClass(), modem.GetRecvSMSConcatReference(),
            modem.GetRecvSMSConcatPart(),   modem.GetRecvSMSConcatTotal()};
}

void ExpectMoreGetters(const CGSMModem& modem, const ReceivedMore& want) {
    const ReceivedMore got = MoreGetters(modem);
    EXPECT_EQ(got.textUTF8, want.textUTF8);
    EXPECT_EQ(got.senderUTF8, want.senderUTF8);
    EXPECT_EQ(got.userData, want.userData);
    EXPECT_EQ(got.scheme, want.scheme);
    EXPECT_EQ(got.messageClass, want.messageClass);
    EXPECT_EQ(got.reference, want.reference);
    EXPECT_EQ(got.part, want.part);
    EXPECT_EQ(got.total, want.total);
}

// A stored SMS-DELIVER without a service-centre part: its TPDU is all but the leading 00.
StoredPdu Stored(const std::string& hex) {
    return {hex, static_cast<int>(hex.size() / 2 - 1)};
}

// The first of two parts in UCS2 with the 16-bit reference 1234: "Часть первая, ".
const StoredPdu kUcs2Part = Stored(
    "00440A919421436587000852803121543080"
    "23060804123402010427043004410442044C0020043F0435044004320430044F002C0020");
// From "MyBank" (alphanumeric, type D0): "Your code is 1234".
const StoredPdu kFromMyBank = Stored(
    "00040BD0CDBC30EC5E03000052803121543080"
    "11D9775D0E1ABFC965507A0E8AC96634");
// 8-bit data, class 1: 00 01 7F 80 FF.
const StoredPdu kEightBit = Stored(
    "00040A91942143658700F55280312154308005"
    "00017F80FF");
// A flash message (class 0) "Alert" with "€" behind it (escape, code 101).
const StoredPdu kFlash = Stored(
    "00040A91942143658700105280312154308007"
    "4176594EDF9401");

TEST_F(ReadSMSTest, TheUnicodeDataAndConcatGettersStartEmpty) {
    ExpectMoreGetters(modem, {"", "", "", -1, -1, -1, -1, -1});
}

TEST_F(ReadSMSTest, EachMessageReplacesTheUnicodeDataAndConcatFieldsWithTheSix) {
    MakeReady();
    struct Case {
        const char* name;
        StoredPdu pdu;
        Received fields;
        ReceivedMore more;
    };
    const Case cases[] = {
        {"UCS2 part",
         kUcs2Part,
         {"+4912345678", "????? ??????, ", "2025-08-13 12:45:03", "", -1, -1},
         {u8"\u0427\u0430\u0441\u0442\u044C \u043F\u0435\u0440\u0432\u0430\u044F, ", "+4912345678",
          "", 0x08, -1, 0x1234, 1, 2}},
        {"plain deliver after a part",
         kDeliver,
         kDeliverFields,
         {"hello", "+4912345678", "", 0, -1, -1, -1, -1}},
        {"alphanumeric sender",
         kFromMyBank,
         {"MyBank", "Your code is 1234", "2025-08-13 12:45:03", "", -1, -1},
         {"Your code is 1234", "MyBank", "", 0, -1, -1, -1, -1}},
        {"8-bit data",
         kEightBit,
         {"+4912345678", std::string("\x00\x01\x7F\x80\xFF", 5), "2025-08-13 12:45:03", "", -1, -1},
         {"", "+4912345678", "00017F80FF", 0xF5, 1, -1, -1, -1}},
        {"flash with the euro sign",
         kFlash,
         {"+4912345678", "Alert*e", "2025-08-13 12:45:03", "", -1, -1},
         {u8"Alert\u20AC", "+4912345678", "", 0x10, 0, -1, -1, -1}},
        {"status report",
         kStatusReport,
         kReportFields,
         {"", "+4912345678", "", -1, -1, -1, -1, -1}},
    };
    int index = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(*fake, PollOf(index, c.pdu));
        EXPECT_EQ(modem.DoReadSMS(), c.pdu.hex == kStatusReport.hex ? 2 : 0);
        ExpectGetters(c.fields);
        ExpectMoreGetters(modem, c.more);
        ExpectScriptPlayedExactly();
        ++index;
    }
}

TEST_F(ReadSMSTest, FailedPollKeepsTheUnicodeDataAndConcatFields) {
    MakeReady();
    Script(*fake, PollOf(1, kUcs2Part));
    ASSERT_EQ(modem.DoReadSMS(), 0);
    const ReceivedMore before = MoreGetters(modem);
    Script(*fake, Dialogue{{"AT+CMGL=4\r", ListingAnswer({{2, kDeliver}})},
                           {"AT+CMGR=2\r", "+CMGR: 1,,0\r\n" + kDeliver.hex + "\r\n\r\nOK\r\n"}});
    EXPECT_EQ(modem.DoReadSMS(), -1);
    ExpectMoreGetters(modem, before);
    EXPECT_EQ(modem.GetRecvSMSConcatPart(), 1);
}

TEST_F(ReadSMSTest, MovingTheModemTakesTheUnicodeDataAndConcatFieldsAlong) {
    MakeReady();
    Script(*fake, PollOf(1, kUcs2Part));
    ASSERT_EQ(modem.DoReadSMS(), 0);
    const ReceivedMore read = MoreGetters(modem);

    CGSMModem moved(std::move(modem));
    ExpectMoreGetters(moved, read);
    CGSMModem assigned(fake, clock);
    assigned = std::move(moved);
    ExpectMoreGetters(assigned, read);
    EXPECT_EQ(assigned.GetRecvSMSConcatReference(), 0x1234);
}

}  // namespace
