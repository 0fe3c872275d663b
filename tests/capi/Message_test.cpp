// The messages of the C interface: what is taken from the modem object for each kind, the
// accessors and copies, and NULL messages and lists.
#include "capi/Message.h"

#include <string>

#include <gtest/gtest.h>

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

// A connected modem object that writes the service centre of Preparation(), answer-paced as
// the C interface's handles are.
void Ready(ModemHarness& h) {
    EXPECT_TRUE(h.Connect());
    h.modem.SetServiceCenterAddress(kServiceCentre.c_str());
    h.modem.SetPacing(atsms::PACING_ANSWER);
}

// The message at index 4 read into the modem object's getters, taken as kind type.
atsms_message Taken(const StoredPdu& pdu, int stored, int type) {
    ModemHarness h;
    Ready(h);
    Script(*h.fake, Preparation() + Dialogue{{"AT+CMGR=4\r", ReadAnswer(pdu, stored)}});
    EXPECT_EQ(h.modem.DoReadSMSAt(4), type);
    return atsms::capi::TakeMessage(h.modem, type);
}

TEST(CapiTakeMessage, EachKindKeepsItsOwnFields) {
    const atsms_message deliver = Taken(kDeliver, 1, ATSMS_MESSAGE_DELIVER);
    EXPECT_EQ(deliver.number, "+4912345678");
    EXPECT_EQ(deliver.text, "hello");
    EXPECT_EQ(deliver.timestamp, "2025-08-13T12:45:03+02:00");
    EXPECT_EQ(deliver.dischargeTime, "");
    EXPECT_EQ(deliver.status, -1);
    EXPECT_EQ(deliver.reference, -1);
    EXPECT_EQ(deliver.index, 4);
    EXPECT_EQ(deliver.storedStatus, ATSMS_STORED_READ);
    EXPECT_EQ(deliver.pdu, kDeliver.hex);

    const atsms_message report = Taken(kStatusReport, 0, ATSMS_MESSAGE_STATUS_REPORT);
    EXPECT_EQ(report.dischargeTime, "2025-08-13T12:46:04+02:00");
    EXPECT_EQ(report.status, 70);
    EXPECT_EQ(report.reference, 42);
    EXPECT_EQ(report.text, "");

    const atsms_message submit = Taken(kSubmit, 3, ATSMS_MESSAGE_SUBMIT);
    EXPECT_EQ(submit.number, "0123456789");
    EXPECT_EQ(submit.text, "Test");
    EXPECT_EQ(submit.reference, 5);
    EXPECT_EQ(submit.storedStatus, ATSMS_STORED_SENT);
}

TEST(CapiTakeMessage, AnUnreadableEntryKeepsOnlyWhereItIsAndItsPdu) {
    ModemHarness h;
    Ready(h);
    const std::string cut = kDeliver.hex.substr(0, 30);
    Script(*h.fake, Preparation() +
                        Dialogue{{"AT+CMGL=4\r", "+CMGL: 7,0,,23\r\n" + cut + "\r\n\r\nOK\r\n"}});
    ASSERT_EQ(h.modem.DoListSMS(), 1);
    ASSERT_FALSE(h.modem.SelectListedSMS(0));

    const atsms_message m = atsms::capi::TakeMessage(h.modem, ATSMS_MESSAGE_UNREADABLE);

    EXPECT_EQ(m.type, ATSMS_MESSAGE_UNREADABLE);
    EXPECT_EQ(m.index, 7);
    EXPECT_EQ(m.storedStatus, ATSMS_STORED_UNREAD);
    EXPECT_EQ(m.pdu, cut);
    EXPECT_EQ(m.number, "");
    EXPECT_EQ(m.concatPart, -1);
}

TEST(CapiMessageAccessors, GiveTheFieldsAndACopyOfItsOwn) {
    atsms_message m;
    m.type = ATSMS_MESSAGE_DELIVER;
    m.number = "MyBank";
    m.text =
        "Gr\xC3\xBC\xC3\x9F"
        "e";
    m.concatReference = 200;
    m.concatPart = 2;
    m.concatTotal = 3;
    m.messageClass = 0;
    m.storage = "ME";

    atsms_message* copy = atsms_message_copy(&m);
    ASSERT_NE(copy, nullptr);
    m.text = "changed";
    EXPECT_EQ(atsms_message_type(copy), ATSMS_MESSAGE_DELIVER);
    EXPECT_STREQ(atsms_message_number(copy), "MyBank");
    EXPECT_STREQ(atsms_message_text(copy),
                 "Gr\xC3\xBC\xC3\x9F"
                 "e");
    EXPECT_EQ(atsms_message_concat_reference(copy), 200);
    EXPECT_EQ(atsms_message_concat_part(copy), 2);
    EXPECT_EQ(atsms_message_concat_total(copy), 3);
    EXPECT_EQ(atsms_message_class(copy), 0);
    EXPECT_STREQ(atsms_message_storage(copy), "ME");
    atsms_message_free(copy);
}

TEST(CapiMessageAccessors, NullMessagesAndListsGiveEmptyValues) {
    EXPECT_EQ(atsms_message_type(nullptr), -1);
    EXPECT_STREQ(atsms_message_number(nullptr), "");
    EXPECT_STREQ(atsms_message_text(nullptr), "");
    EXPECT_STREQ(atsms_message_timestamp(nullptr), "");
    EXPECT_STREQ(atsms_message_discharge_time(nullptr), "");
    EXPECT_STREQ(atsms_message_storage(nullptr), "");
    EXPECT_STREQ(atsms_message_pdu(nullptr), "");
    EXPECT_EQ(atsms_message_status(nullptr), -1);
    EXPECT_EQ(atsms_message_index(nullptr), -1);
    EXPECT_EQ(atsms_message_copy(nullptr), nullptr);
    EXPECT_EQ(atsms_list_count(nullptr), 0);
    EXPECT_EQ(atsms_list_get(nullptr, 0), nullptr);
    atsms_message_free(nullptr);
    atsms_list_free(nullptr);
}

}  // namespace
