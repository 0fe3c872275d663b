// The C interface's receiving: a message taken out of the modem with every field, an empty
// storage, a listing with an unreadable entry, deletion by index, and NULL arguments; on the
// virtual clock and the fake modem.
#include <atsms/atsms.h>

#include <string>

#include <gtest/gtest.h>

#include "capi/CapiHarness.h"
#include "support/MessageScripts.h"

namespace {

using atsms::test::CapiHarness;
using atsms::test::CapiPreparation;
using atsms::test::Commands;
using atsms::test::Dialogue;
using atsms::test::kDeliver;
using atsms::test::kServiceCentre;
using atsms::test::kStatusReport;
using atsms::test::kSubmit;
using atsms::test::ReadAnswer;
using atsms::test::Script;
using atsms::test::StoredPdu;

std::string Entry(int index, int status, const StoredPdu& pdu) {
    return "+CMGL: " + std::to_string(index) + "," + std::to_string(status) + ",," +
           std::to_string(pdu.tpduOctets) + "\r\n" + pdu.hex + "\r\n";
}

const Dialogue kSelectSM = {{"AT+CPMS=\"SM\"\r", "+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n"}};

class CapiReceiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(h.handle, nullptr);
        ASSERT_EQ(atsms_set_smsc(h.handle, kServiceCentre.c_str()), 0);
    }
    void ExpectPlayed(const Dialogue& dialogue) {
        EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
        EXPECT_EQ(h.fake->PendingExpectations(), 0u);
    }
    CapiHarness h;
};

TEST_F(CapiReceiveTest, ReadTakesTheNextMessageOutWithItsFields) {
    const Dialogue dialogue =
        CapiPreparation() + Dialogue{{"AT+CMGL=4\r", Entry(6, 0, kDeliver) + "\r\nOK\r\n"},
                                     {"AT+CMGR=6\r", ReadAnswer(kDeliver, 0)},
                                     {"AT+CMGD=6\r", "OK\r\n"}};
    Script(*h.fake, dialogue);
    atsms_message* message = nullptr;

    ASSERT_EQ(atsms_read(h.handle, &message), 1);

    ExpectPlayed(dialogue);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_OK);
    EXPECT_EQ(atsms_message_type(message), ATSMS_MESSAGE_DELIVER);
    EXPECT_STREQ(atsms_message_number(message), "+4912345678");
    EXPECT_STREQ(atsms_message_text(message), "hello");
    EXPECT_STREQ(atsms_message_timestamp(message), "2025-08-13T12:45:03+02:00");
    EXPECT_STREQ(atsms_message_discharge_time(message), "");
    EXPECT_EQ(atsms_message_status(message), -1);
    EXPECT_EQ(atsms_message_reference(message), -1);
    EXPECT_EQ(atsms_message_concat_part(message), -1);
    EXPECT_EQ(atsms_message_class(message), -1);
    EXPECT_EQ(atsms_message_index(message), 6);
    EXPECT_EQ(atsms_message_stored_status(message), ATSMS_STORED_UNREAD);
    atsms_message_free(message);
}

TEST_F(CapiReceiveTest, AnEmptyStorageIsNoMessageAndAFailureIsMinusOne) {
    Script(*h.fake, CapiPreparation() + Dialogue{{"AT+CMGL=4\r", "OK\r\n"}});
    atsms_message* message = nullptr;
    EXPECT_EQ(atsms_read(h.handle, &message), 0);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_OK);

    Script(*h.fake, {{"AT+CMGL=4\r", "+CMS ERROR: 321\r\n"}});
    EXPECT_EQ(atsms_read(h.handle, &message), -1);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_CMS_BASE + 321);

    h.fake->failWrites = true;
    EXPECT_EQ(atsms_read(h.handle, &message), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_COMPORT_WRITE);
}

TEST_F(CapiReceiveTest, ListGivesEveryEntryTheUnreadableOneWithItsPdu) {
    const StoredPdu cut{kDeliver.hex.substr(0, 30), kDeliver.tpduOctets};
    const Dialogue dialogue =
        CapiPreparation() + kSelectSM +
        Dialogue{{"AT+CMGL=4\r", Entry(1, 1, kStatusReport) + Entry(2, 0, cut) +
                                     Entry(3, 3, kSubmit) + "\r\nOK\r\n"}};
    Script(*h.fake, dialogue);
    atsms_message_list* list = nullptr;

    ASSERT_EQ(atsms_list(h.handle, "SM", &list), 3);

    ExpectPlayed(dialogue);  // nothing deleted
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(atsms_list_count(list), 3);
    const atsms_message* report = atsms_list_get(list, 0);
    EXPECT_EQ(atsms_message_type(report), ATSMS_MESSAGE_STATUS_REPORT);
    EXPECT_EQ(atsms_message_reference(report), 42);
    EXPECT_EQ(atsms_message_status(report), 70);
    EXPECT_STREQ(atsms_message_discharge_time(report), "2025-08-13T12:46:04+02:00");
    EXPECT_STREQ(atsms_message_storage(report), "SM");
    EXPECT_EQ(atsms_message_stored_status(report), ATSMS_STORED_READ);

    const atsms_message* unreadable = atsms_list_get(list, 1);
    EXPECT_EQ(atsms_message_type(unreadable), ATSMS_MESSAGE_UNREADABLE);
    EXPECT_EQ(atsms_message_index(unreadable), 2);
    EXPECT_STREQ(atsms_message_pdu(unreadable), cut.hex.c_str());
    EXPECT_STREQ(atsms_message_text(unreadable), "");

    const atsms_message* submit = atsms_list_get(list, 2);
    EXPECT_EQ(atsms_message_type(submit), ATSMS_MESSAGE_SUBMIT);
    EXPECT_STREQ(atsms_message_number(submit), "0123456789");
    EXPECT_STREQ(atsms_message_text(submit), "Test");
    EXPECT_EQ(atsms_message_stored_status(submit), ATSMS_STORED_SENT);
    EXPECT_EQ(atsms_list_get(list, 3), nullptr);
    EXPECT_EQ(atsms_list_get(list, -1), nullptr);

    // A copy outlives its list.
    atsms_message* kept = atsms_message_copy(submit);
    atsms_list_free(list);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(atsms_message_text(kept), "Test");
    atsms_message_free(kept);
}

TEST_F(CapiReceiveTest, DeleteByIndexInTheChosenStorage) {
    const Dialogue dialogue = CapiPreparation() + kSelectSM +
                              Dialogue{{"AT+CMGD=3\r", "OK\r\n"}, {"AT+CMGD=4\r", "ERROR\r\n"}};
    Script(*h.fake, dialogue);

    EXPECT_EQ(atsms_delete(h.handle, "SM", 3), 0);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_OK);
    EXPECT_EQ(atsms_delete(h.handle, nullptr, 4), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_MODEM_ANSWER_ERROR);

    ExpectPlayed(dialogue);
}

TEST_F(CapiReceiveTest, ReadLooksInTheChosenStorage) {
    const Dialogue dialogue =
        CapiPreparation() + Dialogue{{"AT+CPMS=\"SR\"\r", "+CPMS: 1,20,1,20,1,20\r\n\r\nOK\r\n"},
                                     {"AT+CMGL=4\r", Entry(2, 0, kStatusReport) + "\r\nOK\r\n"},
                                     {"AT+CMGR=2\r", ReadAnswer(kStatusReport, 0)},
                                     {"AT+CMGD=2\r", "OK\r\n"}};
    Script(*h.fake, dialogue);
    atsms_message* message = nullptr;

    EXPECT_EQ(atsms_select_storage(h.handle, "SR"), 0);
    ASSERT_EQ(atsms_read(h.handle, &message), 1);

    ExpectPlayed(dialogue);
    EXPECT_EQ(atsms_message_type(message), ATSMS_MESSAGE_STATUS_REPORT);
    EXPECT_STREQ(atsms_message_storage(message), "SR");
    atsms_message_free(message);
    EXPECT_EQ(atsms_select_storage(h.handle, nullptr), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
}

TEST_F(CapiReceiveTest, AListingWithoutAChosenStorageNamesTheModemsOwn) {
    const Dialogue dialogue =
        CapiPreparation() +
        Dialogue{{"AT+CMGL=4\r", Entry(1, 0, kDeliver) + Entry(2, 1, kDeliver) + "\r\nOK\r\n"},
                 {"AT+CPMS?\r", "+CPMS: \"ME\",2,100,\"ME\",2,100,\"ME\",2,100\r\n\r\nOK\r\n"}};
    Script(*h.fake, dialogue);
    atsms_message_list* list = nullptr;

    ASSERT_EQ(atsms_list(h.handle, nullptr, &list), 2);

    ExpectPlayed(dialogue);
    EXPECT_STREQ(atsms_message_storage(atsms_list_get(list, 0)), "ME");
    EXPECT_STREQ(atsms_message_storage(atsms_list_get(list, 1)), "ME");
    atsms_list_free(list);
}

TEST_F(CapiReceiveTest, MissingArgumentsAreRefusedBeforeAnythingIsWritten) {
    EXPECT_EQ(atsms_read(h.handle, nullptr), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(atsms_list(h.handle, "SM", nullptr), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(atsms_delete(h.handle, "SM", -1), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(h.fake->Writes().empty());

    // A storage name that would alter the command line.
    Script(*h.fake, CapiPreparation());
    atsms_message_list* list = nullptr;
    EXPECT_EQ(atsms_list(h.handle, "SM\"\rATD1", &list), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
    for (const std::string& command : h.fake->WrittenCommands()) {
        EXPECT_EQ(command.find("CPMS"), std::string::npos);
    }
}

TEST(CapiReceiveNull, NullHandlesAreRefusedAndTheResultsCleared) {
    atsms_message* message = reinterpret_cast<atsms_message*>(0x1);
    EXPECT_EQ(atsms_read(nullptr, &message), -1);
    EXPECT_EQ(message, nullptr);
    atsms_message_list* list = reinterpret_cast<atsms_message_list*>(0x1);
    EXPECT_EQ(atsms_list(nullptr, nullptr, &list), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(atsms_delete(nullptr, nullptr, 1), -1);
    EXPECT_EQ(atsms_select_storage(nullptr, "SM"), -1);
}

}  // namespace
