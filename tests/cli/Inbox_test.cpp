// The received messages handed over at least once: deleted only after they were taken,
// outgoing ones left alone, a refused deletion said once, an unreadable message kept with its
// PDU, parts spooled before they leave the modem; over the fake modem on the virtual clock.
#include "cli/Inbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "support/MessageScripts.h"
#include "support/ModemHarness.h"

namespace atsms::cli {
namespace {

namespace fs = std::filesystem;
using atsms::test::Dialogue;
using atsms::test::kDeliver;
using atsms::test::kServiceCentre;
using atsms::test::kStatusReport;
using atsms::test::kSubmit;
using atsms::test::ModemHarness;
using atsms::test::Preparation;
using atsms::test::Script;
using atsms::test::StoredPdu;

// Part 1 and 2 of 2 of a UCS2 message from MyBank, reference 171.
const StoredPdu kPart1{
    "00440BD0CDBC30EC5E0300185280312154308016050003AB0201041F04400438043204350442D83DDE00", 41};
const StoredPdu kPart2{
    "00440BD0CDBC30EC5E0300185280312154308016050003AB0202041F04400438043204350442D83DDE00", 41};
const StoredPdu kCut{kDeliver.hex.substr(0, 30), kDeliver.tpduOctets};

std::string Entry(int index, int status, const StoredPdu& pdu) {
    return "+CMGL: " + std::to_string(index) + "," + std::to_string(status) + ",," +
           std::to_string(pdu.tpduOctets) + "\r\n" + pdu.hex + "\r\n";
}

std::string Listing(const std::string& entries) {
    return entries + "\r\nOK\r\n";
}

class InboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress(kServiceCentre.c_str());
        h.modem.SetPacing(PACING_ANSWER);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / ("atsms-inbox-" + std::string(info->name()));
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The modem offers SM only; the storage is listed once.
    void ExpectListing(const std::string& entries, const Dialogue& after = {}) {
        Script(*h.fake,
               Preparation() +
                   Dialogue{{"AT+CPMS=?\r", "+CPMS: (\"SM\"),(\"SM\"),(\"SM\")\r\n\r\nOK\r\n"},
                            {"AT+CPMS=\"SM\"\r", "+CPMS: 1,20,1,20,1,20\r\n\r\nOK\r\n"},
                            {"AT+CMGL=4\r", Listing(entries)}} +
                   after);
    }
    std::vector<std::string> Deletions() const {
        std::vector<std::string> out;
        for (const std::string& command : h.fake->WrittenCommands()) {
            if (command.compare(0, 7, "AT+CMGD") == 0) {
                out.push_back(command);
            }
        }
        return out;
    }
    Handler Taking(Handed answer = Handed::Yes) {
        return [this, answer](const MessageRecord& m) {
            handed.push_back(m);
            return answer;
        };
    }

    ModemHarness h;
    fs::path folder;
    Captured captured;
    Output output{false, captured.out, captured.err};
    std::vector<MessageRecord> handed;
};

TEST_F(InboxTest, ReceivedMessagesLeaveOnlyAfterTheyWereTakenOutgoingOnesStay) {
    ExpectListing(Entry(1, 2, kSubmit) + Entry(2, 0, kDeliver) + Entry(3, 3, kSubmit) +
                      Entry(4, 1, kStatusReport),
                  {{"AT+CMGD=2\r", "OK\r\n"}, {"AT+CMGD=4\r", "OK\r\n"}});
    Spool spool(folder.string());
    Inbox inbox(h.modem, spool, output, false);
    const Inbox::Pass pass = inbox.HandOverAll(Taking(), true);
    EXPECT_EQ(pass.handed, 2);
    EXPECT_FALSE(pass.modemFailed);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].text, "hello");
    EXPECT_EQ(handed[0].storage, "SM");
    EXPECT_EQ(handed[0].serviceCentreTimeISO, "2025-08-13T12:45:03+02:00");
    EXPECT_EQ(handed[1].type, 2);
    EXPECT_EQ(handed[1].reference, 42);
    EXPECT_EQ(Deletions(), (std::vector<std::string>{"AT+CMGD=2\r", "AT+CMGD=4\r"}));
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(InboxTest, NothingLeavesWhenItWasNotTakenOrWithKeep) {
    const struct {
        Handed answer;
        bool keep;
        std::size_t handedCount;
    } cases[] = {{Handed::Stop, false, 1}, {Handed::No, false, 2}, {Handed::Yes, true, 2}};
    for (const auto& c : cases) {
        ModemHarness m;
        ASSERT_TRUE(m.Connect());
        m.modem.SetServiceCenterAddress(kServiceCentre.c_str());
        m.modem.SetPacing(PACING_ANSWER);
        Script(
            *m.fake,
            Preparation() +
                Dialogue{{"AT+CPMS=?\r", "+CPMS: (\"SM\"),(\"SM\"),(\"SM\")\r\n\r\nOK\r\n"},
                         {"AT+CPMS=\"SM\"\r", "+CPMS: 1,20,1,20,1,20\r\n\r\nOK\r\n"},
                         {"AT+CMGL=4\r", Listing(Entry(1, 0, kDeliver) + Entry(2, 1, kDeliver))}});
        handed.clear();
        Spool spool(folder.string());
        Inbox inbox(m.modem, spool, output, c.keep);
        const Inbox::Pass pass = inbox.HandOverAll(Taking(c.answer), true);
        EXPECT_EQ(handed.size(), c.handedCount);
        EXPECT_EQ(pass.stopped, c.answer == Handed::Stop);
        for (const std::string& command : m.fake->WrittenCommands()) {
            EXPECT_NE(command.compare(0, 7, "AT+CMGD"), 0) << command;
        }
    }
}

TEST_F(InboxTest, ARefusedDeletionIsSaidAndTheMessageNotHandedOverAgain) {
    ExpectListing(Entry(5, 0, kDeliver),
                  {{"AT+CMGD=5\r", "+CMS ERROR: 500\r\n"},
                   {"AT+CPMS=\"SM\"\r", "+CPMS: 1,20,1,20,1,20\r\n\r\nOK\r\n"},
                   {"AT+CMGL=4\r", Listing(Entry(5, 0, kDeliver))}});
    Spool spool(folder.string());
    Inbox inbox(h.modem, spool, output, false);
    EXPECT_EQ(inbox.HandOverAll(Taking(), true).handed, 1);
    EXPECT_EQ(inbox.HandOverAll(Taking(), true).handed, 0);
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_NE(captured.Err().find("could not be deleted"), std::string::npos);
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(InboxTest, AnUnreadableMessageIsReportedKeptInTheSpoolAndLeftStored) {
    ExpectListing(Entry(3, 0, kCut) + Entry(4, 0, kDeliver), {{"AT+CMGD=4\r", "OK\r\n"}});
    Spool spool(folder.string());
    Inbox inbox(h.modem, spool, output, false);
    const Inbox::Pass pass = inbox.HandOverAll(Taking(), true);
    EXPECT_EQ(pass.handed, 1);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].type, kUnreadable);
    EXPECT_EQ(handed[0].pdu, kCut.hex);
    EXPECT_EQ(Deletions(), std::vector<std::string>{"AT+CMGD=4\r"});
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(folder)) {
        kept = kept || entry.path().filename().string().compare(0, 14, "unreadable-SM-") == 0;
    }
    EXPECT_TRUE(kept);
    EXPECT_NE(captured.Err().find("cannot be decoded"), std::string::npos);
}

TEST_F(InboxTest, PartsAreSpooledBeforeTheyLeaveAndJoinedOnce) {
    ExpectListing(Entry(1, 0, kPart1), {{"AT+CMGD=1\r", "OK\r\n"}});
    Spool spool(folder.string());
    {
        Inbox inbox(h.modem, spool, output, false);
        const Inbox::Pass pass = inbox.HandOverAll(Taking(), true);
        EXPECT_EQ(pass.handed, 0);
        EXPECT_EQ(pass.spooled, 1);
        EXPECT_TRUE(handed.empty());
        EXPECT_EQ(spool.AllParts().size(), 1u);
    }
    // The second part: the joined message is handed over, a refusal keeps the parts.
    Script(*h.fake, {{"AT+CPMS=?\r", "+CPMS: (\"SM\"),(\"SM\"),(\"SM\")\r\n\r\nOK\r\n"},
                     {"AT+CPMS=\"SM\"\r", "+CPMS: 1,20,1,20,1,20\r\n\r\nOK\r\n"},
                     {"AT+CMGL=4\r", Listing(Entry(2, 0, kPart2))},
                     {"AT+CMGD=2\r", "OK\r\n"}});
    Inbox second(h.modem, spool, output, false);
    EXPECT_EQ(second.HandOverAll(Taking(Handed::No), true).handed, 0);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].text, "Привет😀Привет😀");
    EXPECT_EQ(spool.CompleteMessages().size(), 1u);
    // Taken from the spool on the next pass, which looks there first.
    Script(*h.fake, {{"AT+CPMS=\"SM\"\r", "+CPMS: 0,20,0,20,0,20\r\n\r\nOK\r\n"},
                     {"AT+CMGL=4\r", "OK\r\n"}});
    EXPECT_EQ(second.HandOverAll(Taking(), true).handed, 1);
    EXPECT_EQ(handed.size(), 2u);
    EXPECT_TRUE(spool.AllParts().empty());
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(InboxTest, APartTheSpoolCannotTakeStaysOnTheModem) {
    // The spool's folder cannot be made: its parent is a file (so even root cannot write it).
    fs::create_directories(folder);
    std::ofstream(folder / "file") << "x";
    // A whole message beside the part is still handed over and deleted.
    ExpectListing(Entry(1, 0, kPart1) + Entry(2, 0, kDeliver), {{"AT+CMGD=2\r", "OK\r\n"}});
    Spool spool((folder / "file" / "spool").string());
    Inbox inbox(h.modem, spool, output, false);
    const Inbox::Pass pass = inbox.HandOverAll(Taking(), true);
    EXPECT_TRUE(inbox.SpoolFailed());
    EXPECT_EQ(pass.handed, 1);
    ASSERT_EQ(handed.size(), 1u);  // the part is not handed over as it is
    EXPECT_FALSE(handed[0].concat.IsPart());
    EXPECT_EQ(Deletions(), std::vector<std::string>{"AT+CMGD=2\r"});
    EXPECT_NE(captured.Err().find("part 1 of 2 from MyBank (reference 171) in SM at index 1 could "
                                  "not be kept in "),
              std::string::npos)
        << captured.Err();
    EXPECT_NE(captured.Err().find("it stays on the modem until the spool can be written"),
              std::string::npos);
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(InboxTest, StoragesChosenAmongThoseOffered) {
    EXPECT_EQ(ReceiveStorages("SM,ME,SR"), (std::vector<std::string>{"SM", "ME", "SR"}));
    EXPECT_EQ(ReceiveStorages("ME,MT,SM,SR,BM"), (std::vector<std::string>{"SM", "ME", "SR"}));
    EXPECT_EQ(ReceiveStorages("MT"), std::vector<std::string>{"MT"});
    EXPECT_EQ(ReceiveStorages("MT,SR"), (std::vector<std::string>{"MT", "SR"}));
    EXPECT_EQ(ReceiveStorages("SR"), std::vector<std::string>{"SR"});
    EXPECT_EQ(ReceiveStorages(""), std::vector<std::string>{""});
    EXPECT_EQ(ReceiveStorages("BM"), std::vector<std::string>{""});
}

TEST_F(InboxTest, ALostLineIsAModemFailure) {
    EXPECT_TRUE(IsLineError(ERR_COMPORT_READ));
    EXPECT_TRUE(IsLineError(ERR_COMPORT_NOT_AVAILABLE));
    EXPECT_FALSE(IsLineError(ERR_CMS_BASE + 321));
    Spool spool(folder.string());
    Inbox inbox(h.modem, spool, output, false);
    h.modem.Disconnect();
    const Inbox::Pass pass = inbox.HandOverAll(Taking(), true);
    EXPECT_TRUE(pass.modemFailed);
}

}  // namespace
}  // namespace atsms::cli
