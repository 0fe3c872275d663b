// The C interface's send: the parts and their references, the flags, and what is refused
// before anything is written; on the virtual clock and the fake modem.
#include <atsms/atsms.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capi/CapiHarness.h"
#include "pdu/SMSPDU.h"
#include "pdu/SubmitEncoder.h"
#include "support/MessageScripts.h"

namespace {

using atsms::test::CapiHarness;
using atsms::test::CapiPreparation;
using atsms::test::Commands;
using atsms::test::Dialogue;
using atsms::test::Script;

const std::string kCtrlZ = "\x1A";
const char* const kNumber = "+4912345678";
const std::string kLong(200, 'a');  // two 7-bit parts

std::string Result(int reference) {
    return "+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n";
}

Dialogue Submit(const atsms::SubmitPart& part, const std::string& answer) {
    return {{"AT+CMGS=" + std::to_string(part.tpduLength) + "\r", "> "},
            {part.pdu + kCtrlZ, answer}};
}

std::vector<atsms::SubmitPart> Parts(const std::string& text, atsms::SubmitOptions options) {
    atsms::SubmitMessage message;
    EXPECT_EQ(atsms::EncodeSubmitMessage("4912345678", true, text, options, message),
              atsms::kTextOK);
    return message.parts;
}

class CapiSendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(h.handle, nullptr);
        ASSERT_EQ(atsms_set_smsc(h.handle, atsms::test::kServiceCentre.c_str()), 0);
    }

    // A first message prepares the modem; the test sees only what follows.
    void MakeReady() {
        Script(*h.fake, CapiPreparation() + Submit(Parts("hello", {})[0], Result(1)));
        ASSERT_EQ(atsms_send(h.handle, kNumber, "hello", 0, nullptr, 0), 1);
        h.fake->ClearObservations();
    }

    // The concatenation reference starts at random: a long message whose first part the
    // network never answers shows it. The failure leaves the modem to be prepared again.
    int NextConcatReference() {
        const atsms::SubmitPart first = Parts(kLong, {})[0];
        h.fake->Echo("AT+CMGS=" + std::to_string(first.tpduLength) + "\r", "> ");
        // The PDU is not scripted: no result comes, and the send fails at its time limit.
        EXPECT_EQ(atsms_send(h.handle, kNumber, kLong.c_str(), 0, nullptr, 0), -1);
        int reference = -1;
        for (const auto& write : h.fake->Writes()) {
            if (write.bytes.size() > 100) {
                atsms::CSMSPDU pdu;
                pdu.m_strPDU = write.bytes;
                pdu.Decode();
                reference = pdu.m_nConcatReference;
            }
        }
        h.fake->ClearObservations();
        EXPECT_GE(reference, 0);
        return (reference + 1) & 0xFF;
    }

    CapiHarness h;
};

TEST_F(CapiSendTest, OnePartWithItsReferenceAndTheFlagsInThePdu) {
    struct Case {
        const char* name;
        int flags;
        bool statusReport;
        int messageClass;
    };
    const Case cases[] = {
        {"no flags", 0, false, -1},
        {"status report", ATSMS_SEND_STATUS_REPORT, true, -1},
        {"flash", ATSMS_SEND_FLASH, false, 0},
        {"both", ATSMS_SEND_STATUS_REPORT | ATSMS_SEND_FLASH, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapiHarness fresh;
        ASSERT_EQ(atsms_set_smsc(fresh.handle, atsms::test::kServiceCentre.c_str()), 0);
        atsms::SubmitOptions options;
        options.statusReport = c.statusReport;
        options.messageClass = c.messageClass;
        const Dialogue dialogue =
            CapiPreparation() + Submit(Parts("hello", options)[0], Result(42));
        Script(*fresh.fake, dialogue);
        int references[2] = {-7, -7};

        EXPECT_EQ(atsms_send(fresh.handle, kNumber, "hello", c.flags, references, 1), 1);

        EXPECT_EQ(fresh.fake->WrittenCommands(), Commands(dialogue));
        EXPECT_EQ(references[0], 42);
        EXPECT_EQ(references[1], -7);  // past max_references: untouched
        EXPECT_EQ(atsms_sent_parts(fresh.handle), 1);
        EXPECT_EQ(atsms_last_error(fresh.handle), ATSMS_OK);
    }
}

TEST_F(CapiSendTest, RefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        const char* number;
        std::string text;
        int flags;
        int maxReferences;
        unsigned int error;
    };
    const Case cases[] = {
        {"two parts, room for one", kNumber, kLong, 0, 1, ATSMS_ERR_INVALID_ARGUMENT},
        {"room for none", kNumber, "hello", 0, 0, ATSMS_ERR_INVALID_ARGUMENT},
        {"negative room", kNumber, "hello", 0, -1, ATSMS_ERR_INVALID_ARGUMENT},
        {"unknown flag", kNumber, "hello", 0x4, 1, ATSMS_ERR_INVALID_ARGUMENT},
        {"not UTF-8", kNumber, "caf\xE9", 0, 1, ATSMS_ERR_INVALID_UTF8},
        {"more than 255 parts", kNumber, std::string(256 * 153 + 1, 'a'), 0, 300,
         ATSMS_ERR_SMS_TOO_LONG},
        {"number with letters", "+49ABC", "hello", 0, 1, ATSMS_ERR_INVALID_ARGUMENT},
        {"no number", nullptr, "hello", 0, 1, ATSMS_ERR_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int references[300] = {};
        EXPECT_EQ(
            atsms_send(h.handle, c.number, c.text.c_str(), c.flags, references, c.maxReferences),
            -1);
        EXPECT_EQ(atsms_last_error(h.handle), c.error);
        EXPECT_EQ(atsms_sent_parts(h.handle), 0);
        EXPECT_TRUE(h.fake->Writes().empty());
    }
    EXPECT_EQ(atsms_send(h.handle, kNumber, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(h.fake->Writes().empty());
}

TEST_F(CapiSendTest, PartsAndTheirReferencesAndAFailedSecondPart) {
    MakeReady();
    const int concat = NextConcatReference();
    atsms::SubmitOptions options;
    options.reference = concat;
    const std::vector<atsms::SubmitPart> parts = Parts(kLong, options);
    ASSERT_EQ(parts.size(), 2u);
    Script(*h.fake, CapiPreparation() + Submit(parts[0], Result(7)) + Submit(parts[1], Result(8)));
    int references[2] = {};

    EXPECT_EQ(atsms_send(h.handle, kNumber, kLong.c_str(), 0, references, 2), 2);

    EXPECT_EQ(references[0], 7);
    EXPECT_EQ(references[1], 8);
    EXPECT_EQ(atsms_sent_parts(h.handle), 2);

    // The next message: its second part is refused by the network.
    options.reference = (concat + 1) & 0xFF;
    const std::vector<atsms::SubmitPart> next = Parts(kLong, options);
    Script(*h.fake, Submit(next[0], Result(9)) + Submit(next[1], "+CMS ERROR: 38\r\n"));
    int more[2] = {-1, -1};

    EXPECT_EQ(atsms_send(h.handle, kNumber, kLong.c_str(), 0, more, 2), -1);

    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_CMS_BASE + 38);
    EXPECT_EQ(atsms_sent_parts(h.handle), 1);
    EXPECT_EQ(more[0], 9);
    EXPECT_EQ(more[1], -1);
}

TEST(CapiCountParts, AsTheSendWouldCutTheText) {
    CapiHarness h;
    ASSERT_NE(h.handle, nullptr);
    struct Case {
        std::string text;
        int flags;
        int parts;
        unsigned int error;
    };
    const Case cases[] = {
        {"", 0, 1, ATSMS_OK},
        {std::string(160, 'a'), 0, 1, ATSMS_OK},
        {std::string(161, 'a'), ATSMS_SEND_FLASH, 2, ATSMS_OK},
        {std::string(81, '[') /* two septets each */, 0, 2, ATSMS_OK},
        {"\xE2\x82\xAC" + std::string(69, 'a'), 0, 1, ATSMS_OK},  // the euro sign: 7-bit
        {"\xD0\x96" + std::string(69, 'a'), 0, 1, ATSMS_OK},      // a Cyrillic letter: UCS2
        {"\xD0\x96" + std::string(70, 'a'), 0, 2, ATSMS_OK},
        {"\xC3", 0, -1, ATSMS_ERR_INVALID_UTF8},
        {"hi", 0x10, -1, ATSMS_ERR_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        EXPECT_EQ(atsms_count_parts(h.handle, c.text.c_str(), c.flags), c.parts);
        EXPECT_EQ(atsms_last_error(h.handle), c.error);
    }
    EXPECT_TRUE(h.fake->Writes().empty());
}

}  // namespace
