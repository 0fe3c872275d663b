// The C interface's USSD: an answer into the caller's buffer, whole or cut at a character, its
// status; a refusal; a reply and a cancel; NULL arguments; on the virtual clock and the fake
// modem.
#include <atsms/atsms.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "capi/CapiHarness.h"
#include "support/MessageScripts.h"

namespace {

using atsms::test::CapiHarness;
using atsms::test::Dialogue;
using atsms::test::kServiceCentre;
using atsms::test::Preparation;
using atsms::test::Script;

const std::string kSend = "AT+CUSD=1,\"*100#\",15\r";

class CapiUssdTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(h.handle, nullptr);
        ASSERT_EQ(atsms_set_smsc(h.handle, kServiceCentre.c_str()), 0);
        Script(*h.fake, Preparation() + Dialogue{{"AT+CSCS?\r", "+CSCS: \"GSM\"\r\n\r\nOK\r\n"}});
    }
    void Answers(const std::string& command, const std::string& line) {
        h.fake->OnChunks(command, {{0, command + "\r\nOK\r\n"}, {2000, "\r\n" + line + "\r\n"}});
    }
    CapiHarness h;
};

TEST_F(CapiUssdTest, TheAnswerAndItsStatus) {
    Answers(kSend, "+CUSD: 1,\"Guthaben im M{rz: 5 EUR\",15");
    char text[64] = "x";
    int status = -7;
    EXPECT_EQ(atsms_ussd(h.handle, "*100#", text, sizeof text, &status), 24);
    EXPECT_STREQ(text, u8"Guthaben im M\u00E4rz: 5 EUR");
    EXPECT_EQ(status, ATSMS_USSD_REPLY_WANTED);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_OK);

    const std::string reply = "AT+CUSD=1,\"1\",15\r";
    Answers(reply, "+CUSD: 2,\"Bye\",15");
    EXPECT_EQ(atsms_ussd_reply(h.handle, "1", text, sizeof text, nullptr), 3);
    EXPECT_STREQ(text, "Bye");
    h.fake->Echo("AT+CUSD=2\r", "OK\r\n");
    EXPECT_EQ(atsms_ussd_cancel(h.handle), 0);
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

TEST_F(CapiUssdTest, ATextTooLongIsCutAtACharacter) {
    Answers(kSend, "+CUSD: 0,\"M{rz\",15");
    char text[3] = "xx";
    int status = -7;
    // "M" fits; the two octets of the next character do not.
    EXPECT_EQ(atsms_ussd(h.handle, "*100#", text, sizeof text, &status), 5);
    EXPECT_STREQ(text, "M");
    EXPECT_EQ(status, ATSMS_USSD_DONE);
}

TEST_F(CapiUssdTest, RefusedAndUnanswered) {
    Answers(kSend, "+CUSD: 4");
    char text[8] = "x";
    int status = -7;
    EXPECT_EQ(atsms_ussd(h.handle, "*100#", text, sizeof text, &status), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_USSD_NOT_SUPPORTED);
    EXPECT_EQ(status, 4);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(atsms_error_text(ATSMS_ERR_USSD_NO_ANSWER),
                 "The network did not answer the USSD request in time.");
}

TEST_F(CapiUssdTest, BadArguments) {
    h.fake->ClearObservations();
    char text[8] = "x";
    int status = -7;
    EXPECT_EQ(atsms_ussd(h.handle, "*100#;", text, sizeof text, &status), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(atsms_ussd(h.handle, nullptr, text, sizeof text, &status), -1);
    EXPECT_EQ(atsms_ussd(h.handle, "*100#", nullptr, 4, &status), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(atsms_ussd_reply(h.handle, "1", text, sizeof text, &status), -1);
    EXPECT_EQ(atsms_ussd(nullptr, "*100#", text, sizeof text, &status), -1);
    EXPECT_EQ(atsms_ussd_cancel(nullptr), -1);
    EXPECT_TRUE(h.fake->Writes().empty());
}

}  // namespace
