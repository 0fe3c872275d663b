// Sending a UTF-8 text of any length: the parts with their headers and references, the
// attempts of each part, the options, and the texts and numbers refused before anything is
// written; on the virtual clock and the scripted fake modem.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "pdu/SMSPDU.h"
#include "pdu/SubmitEncoder.h"
#include "support/FakeModem.h"
#include "support/MessageScripts.h"
#include "support/ModemHarness.h"

namespace {

using atsms::test::Commands;
using atsms::test::Dialogue;
using atsms::test::kServiceCentre;
using atsms::test::ModemHarness;
using atsms::test::Preparation;
using atsms::test::Script;

const std::string kCtrlZ = "\x1A";
const std::string kNumber = "+4912345678";
const std::string kGrinning = "\xF0\x9F\x98\x80";

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t k = 0; k < times; ++k) {
        out += piece;
    }
    return out;
}

// 30 times "Hi 😀 " (six UTF-16 units each): 180 units of UCS2, three parts of 67, 67 and 46
// units.
const std::string kThreePartText = Repeat("Hi " + kGrinning + " ", 30);

std::string Result(int reference) {
    return "+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n";
}

Dialogue Submit(const atsms::SubmitPart& part, const std::string& answer) {
    return {{"AT+CMGS=" + std::to_string(part.tpduLength) + "\r", "> "},
            {part.pdu + kCtrlZ, answer}};
}

// The parts of text to kNumber as the modem object is to write them.
std::vector<atsms::SubmitPart> Parts(const std::string& text, int reference,
                                     atsms::SubmitOptions options = {}) {
    options.reference = reference;
    atsms::SubmitMessage message;
    EXPECT_EQ(atsms::EncodeSubmitMessage("4912345678", true, text, options, message),
              atsms::kTextOK);
    return message.parts;
}

class SendTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress(kServiceCentre.c_str());
    }

    int Send(const std::string& text, std::uint8_t attempts = 1, bool report = false) {
        return h.modem.DoSendSMSUTF8(kNumber.c_str(), text.c_str(), report, attempts);
    }

    // A first send prepares the modem; the test then sees only what follows.
    void MakeReady() {
        Script(*h.fake, Preparation() + Submit(Parts("hello", 0)[0], Result(1)));
        ASSERT_EQ(Send("hello"), 1);
        h.fake->ClearObservations();
    }

    // The concatenation reference starts at random: a long message that the modem never
    // answers shows it in the header of its first part. The next message has the one after
    // it; the failure leaves the modem to be prepared again.
    int NextReference() {
        EXPECT_EQ(Send(Repeat("a", 200)), -1);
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

    void ExpectScriptPlayedExactly() {
        EXPECT_TRUE(h.fake->Unexpected().empty());
        EXPECT_EQ(h.fake->PendingExpectations(), 0u);
    }

    ModemHarness h;
};

TEST_F(SendTextTest, AShortTextWithoutOptionsGoesOutAsDoSendSMSSendsIt) {
    const Dialogue dialogue = Preparation() + Dialogue{{"AT+CMGS=18\r", "> "},
                                                       {"0031000A919421436587"
                                                        "0000FF05E8329BFD06" +
                                                            kCtrlZ,
                                                        Result(4)}};
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send("hello", 1, true), 1);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    EXPECT_EQ(h.modem.GetSentSMSParts(), 1);
    EXPECT_EQ(h.modem.GetSentSMSReference(1), 4);
    EXPECT_EQ(h.modem.GetSentSMSEncoding(), atsms::SMS_ENCODING_GSM7);
    EXPECT_EQ(h.clock->FixedPauses(), (std::vector<std::uint32_t>{1000, 2000, 5000}));
}

TEST_F(SendTextTest, ThreePartsGoOutWithTheirHeadersAndTheirReferencesAreKept) {
    MakeReady();
    const int reference = NextReference();
    const std::vector<atsms::SubmitPart> parts = Parts(kThreePartText, reference);
    ASSERT_EQ(parts.size(), 3u);
    const Dialogue dialogue = Preparation() + Submit(parts[0], Result(7)) +
                              Submit(parts[1], Result(8)) + Submit(parts[2], Result(9));
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(kThreePartText, 1), 3);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
    EXPECT_EQ(h.modem.GetSentSMSParts(), 3);
    EXPECT_EQ(h.modem.GetSentSMSReference(1), 7);
    EXPECT_EQ(h.modem.GetSentSMSReference(2), 8);
    EXPECT_EQ(h.modem.GetSentSMSReference(3), 9);
    EXPECT_EQ(h.modem.GetSentSMSReference(0), -1);
    EXPECT_EQ(h.modem.GetSentSMSReference(4), -1);
    EXPECT_EQ(h.modem.GetSentSMSEncoding(), atsms::SMS_ENCODING_UCS2);
    // Every part carries the message's reference and its place.
    for (int k = 0; k < 3; ++k) {
        atsms::CSMSPDU pdu;
        pdu.m_strPDU = parts[static_cast<std::size_t>(k)].pdu;
        pdu.Decode();
        EXPECT_EQ(pdu.m_nConcatReference, reference);
        EXPECT_EQ(pdu.m_nConcatPart, k + 1);
        EXPECT_EQ(pdu.m_nConcatTotal, 3);
    }
}

TEST_F(SendTextTest, ARetriedPartNeverWritesAnAcceptedPartAgain) {
    MakeReady();
    const int reference = NextReference();
    const std::vector<atsms::SubmitPart> parts = Parts(kThreePartText, reference);
    // Part 2 is refused once; the modem is prepared again and only part 2 is sent again.
    const Dialogue dialogue = Preparation() + Submit(parts[0], Result(7)) +
                              Submit(parts[1], "+CMS ERROR: 500\r\n") + Preparation() +
                              Submit(parts[1], Result(8)) + Submit(parts[2], Result(9));
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(kThreePartText, 2), 3);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
    EXPECT_EQ(h.modem.GetSentSMSReference(2), 8);
}

TEST_F(SendTextTest, APartThatFailsEveryAttemptStopsTheMessage) {
    MakeReady();
    const int reference = NextReference();
    const std::vector<atsms::SubmitPart> parts = Parts(kThreePartText, reference);
    const Dialogue dialogue = Preparation() + Submit(parts[0], Result(7)) +
                              Submit(parts[1], "+CMS ERROR: 500\r\n") + Preparation() +
                              Submit(parts[1], "+CMS ERROR: 304\r\n");
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(kThreePartText, 2), -1);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));  // part 3 never written
    ExpectScriptPlayedExactly();
    EXPECT_EQ(h.modem.GetLastError(), 2304u);
    EXPECT_EQ(h.modem.GetSentSMSParts(), 1);
    EXPECT_EQ(h.modem.GetSentSMSReference(1), 7);
    EXPECT_EQ(h.modem.GetSentSMSReference(2), -1);
}

TEST_F(SendTextTest, EachMessageHasTheNextReference) {
    MakeReady();
    const int reference = NextReference();
    const std::string text = Repeat("b", 161);
    const Dialogue dialogue = Preparation() + Submit(Parts(text, reference)[0], Result(1)) +
                              Submit(Parts(text, reference)[1], Result(2)) +
                              Submit(Parts(text, (reference + 1) & 0xFF)[0], Result(3)) +
                              Submit(Parts(text, (reference + 1) & 0xFF)[1], Result(4));
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(text), 2);
    EXPECT_EQ(Send(text), 2);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
}

TEST_F(SendTextTest, OptionsAreKeptUntilChanged) {
    MakeReady();
    h.modem.SetSendSMSClass(0);
    h.modem.SetSendSMSValidity(30);
    h.modem.SetSendSMSRejectDuplicates(true);
    h.modem.SetSendSMSEncoding(atsms::SMS_ENCODING_UCS2);
    atsms::SubmitOptions options;
    options.messageClass = 0;
    options.validityMinutes = 30;
    options.rejectDuplicates = true;
    options.encoding = atsms::kEncodingUCS2;
    Dialogue dialogue = Submit(Parts("hello", 0, options)[0], Result(1)) +
                        Submit(Parts("hello", 0, options)[0], Result(2));
    // Values outside the ranges mean none and the automatic choice.
    h.modem.SetSendSMSValidity(0);
    h.modem.SetSendSMSRejectDuplicates(false);
    dialogue = dialogue + Submit(Parts("hello", 0)[0], Result(3));
    Script(*h.fake, dialogue);

    h.modem.SetSendSMSValidity(30);
    h.modem.SetSendSMSRejectDuplicates(true);
    EXPECT_EQ(Send("hello"), 1);
    EXPECT_EQ(Send("hello"), 1);
    h.modem.SetSendSMSClass(4);
    h.modem.SetSendSMSValidity(0);
    h.modem.SetSendSMSRejectDuplicates(false);
    h.modem.SetSendSMSEncoding(7);
    EXPECT_EQ(Send("hello"), 1);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
}

TEST_F(SendTextTest, RefusedTextsAndNumbersWriteNothing) {
    const struct {
        const char* name;
        std::string number;
        std::string text;
        int encoding;
        std::uint32_t error;
    } cases[] = {
        {"invalid UTF-8", kNumber, "caf\xC3", atsms::SMS_ENCODING_AUTO, atsms::ERR_INVALID_UTF8},
        {"a surrogate in UTF-8", kNumber, "\xED\xA0\x80", atsms::SMS_ENCODING_UCS2,
         atsms::ERR_INVALID_UTF8},
        {"256 parts", kNumber, Repeat("a", 255 * 153 + 1), atsms::SMS_ENCODING_AUTO,
         atsms::ERR_SMS_TOO_LONG},
        {"7-bit asked for, Cyrillic given", kNumber, "\xD0\x96", atsms::SMS_ENCODING_GSM7,
         atsms::ERR_INVALID_ARGUMENT},
        {"letters in the number", "+4912a45", "hello", atsms::SMS_ENCODING_AUTO,
         atsms::ERR_INVALID_ARGUMENT},
        {"a line end in the number", "0123\r4", "hello", atsms::SMS_ENCODING_AUTO,
         atsms::ERR_INVALID_ARGUMENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness fresh;
        ASSERT_TRUE(fresh.Connect());
        fresh.modem.SetSendSMSEncoding(c.encoding);

        EXPECT_EQ(fresh.modem.DoSendSMSUTF8(c.number.c_str(), c.text.c_str(), false, 3), -1);

        EXPECT_TRUE(fresh.fake->Writes().empty());
        EXPECT_EQ(fresh.modem.GetLastError(), c.error);
        EXPECT_EQ(fresh.modem.GetSentSMSParts(), 0);
        EXPECT_EQ(fresh.modem.GetSentSMSEncoding(), -1);
    }
    // 255 parts are not refused: the first is written.
    ModemHarness longest;
    ASSERT_TRUE(longest.Connect());
    longest.modem.DoSendSMSUTF8(kNumber.c_str(), Repeat("a", 255 * 153).c_str(), false, 1);
    EXPECT_FALSE(longest.fake->Writes().empty());
}

TEST_F(SendTextTest, AMovedFromObjectFailsAndReportsNothingSent) {
    atsms::test::TestableModem other(std::move(h.modem));
    EXPECT_EQ(h.modem.DoSendSMSUTF8(kNumber.c_str(), "hello", false, 1), -1);
    EXPECT_EQ(h.modem.GetSentSMSParts(), 0);
    EXPECT_EQ(h.modem.GetSentSMSReference(1), -1);
    EXPECT_EQ(h.modem.GetSentSMSEncoding(), -1);
}

}  // namespace
