// Sending a message: attempts and preparation, the submit dialogue with its fixed waits, the
// reference in the answer, and the checks of text and number; on the virtual clock and the
// scripted fake modem.
#include <algorithm>
#include <cstdint>
#include <memory>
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
using atsms::test::kServiceCentre;
using atsms::test::ModemHarness;
using atsms::test::Preparation;
using atsms::test::Script;
using atsms::test::TestableModem;
using atsms::test::VirtualClock;

constexpr std::uint32_t kUnset = atsms::ERR_NONE_YET;
const std::string kCtrlZ = "\x1A";
const std::string kNumber = "+4912345678";
const std::string kText = "hello";
// PID, DCS, validity period, then "hello" packed.
const std::string kHelloTail = "0000FF05E8329BFD06";
// kNumber and kText, without and with a status report; 18 TPDU octets.
const std::string kPdu = "0011000A919421436587" + kHelloTail;
const std::string kPduWithReport = "0031000A919421436587" + kHelloTail;
constexpr int kOctets = 18;

std::string Result(int reference) {
    return "+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n";
}

// The command answered by the prompt, then the PDU with Ctrl-Z echoed and answered.
Dialogue Submit(const std::string& pdu, int octets, const std::string& answer) {
    return {{"AT+CMGS=" + std::to_string(octets) + "\r", "> "}, {pdu + kCtrlZ, answer}};
}

class SendSMSTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress(kServiceCentre.c_str());
    }

    int Send(std::uint8_t attempts, bool report = false) {
        return h.modem.DoSendSMS(kNumber.c_str(), kText.c_str(), report, attempts);
    }

    // A first send prepares the modem; the test then sees only what follows.
    void MakeReady() {
        Script(*h.fake, Preparation() + Submit(kPdu, kOctets, Result(1)));
        ASSERT_EQ(Send(1), 1);
        h.fake->ClearObservations();
        h.clock->ClearSleeps();
    }

    void ExpectScriptPlayedExactly() {
        EXPECT_TRUE(h.fake->Unexpected().empty());
        EXPECT_EQ(h.fake->PendingExpectations(), 0u);
    }

    ModemHarness h;
};

TEST_F(SendSMSTest, FirstSendPreparesThenSubmitsWithTheFixedWaits) {
    const Dialogue dialogue = Preparation() + Submit(kPduWithReport, kOctets, Result(5));
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(1, true), 5);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
    // The PIN query's pause, then the prompt's and the submission's.
    EXPECT_EQ(h.clock->FixedPauses(), (std::vector<std::uint32_t>{1000, 2000, 5000}));
    const auto& writes = h.fake->Writes();
    ASSERT_GE(writes.size(), 2u);
    const std::uint64_t command = writes[writes.size() - 2].atMs;
    const std::uint64_t pdu = writes.back().atMs;
    EXPECT_EQ(pdu - command, 2000u);
    // The answer, there long before, is read after the full wait, in one reader pass.
    EXPECT_EQ(h.clock->Now() - pdu, 5000u + 200u);
    EXPECT_EQ(h.modem.GetLastError(), kUnset);
}

TEST_F(SendSMSTest, SendOnAPreparedModemWritesNoPreparation) {
    MakeReady();
    const Dialogue dialogue = Submit(kPdu, kOctets, Result(2));
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(1), 2);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    EXPECT_EQ(h.clock->FixedPauses(), (std::vector<std::uint32_t>{2000, 5000}));
}

TEST_F(SendSMSTest, AnswerGivesTheReferenceOrTheErrorCode) {
    struct Case {
        const char* name;
        std::string answer;  // after the echo of the PDU; empty: nothing more comes
        int result;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"usual", Result(5), 5, kUnset},
        {"reference 0", Result(0), 0, kUnset},
        {"no digits", "+CMGS:\r\n\r\nOK\r\n", 0, kUnset},
        {"no upper bound", Result(70000), 70000, kUnset},
        {"no +CMGS:", "OK\r\n", -1, atsms::ERR_UNDEFINED_SMS_REFERENCE},
        {"no final result after it", "+CMGS: 5\r\n", 5, kUnset},
        {"ERROR after it", "+CMGS: 5\r\n\r\nERROR\r\n", 5, kUnset},
        {"an error with a number after it", "+CMGS: 5\r\n\r\n+CMS ERROR: 500\r\n", 5, 2500},
        {"cut before its line end", "+CMGS: 5", -1, atsms::ERR_INVALID_SMS_REFERENCE},
        {"negative", "+CMGS: -3\r\n\r\nOK\r\n", -1, atsms::ERR_INVALID_SMS_REFERENCE},
        {"+CMS ERROR:", "+CMS ERROR: 304\r\n", -1, 2304},
        {"+CME ERROR:", "+CME ERROR: 10\r\n", -1, 1010},
        {"ERROR", "ERROR\r\n", -1, atsms::ERR_MODEM_ANSWER_ERROR},
        {"no answer in time", "", -1, atsms::ERR_COMPORT_TIMEOUT},
        {"another answer", "+CPIN: READY\r\n", -1, kUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness fresh;
        ASSERT_TRUE(fresh.Connect());
        Script(*fresh.fake, Submit(kPdu, kOctets, c.answer));

        EXPECT_EQ(fresh.modem._DoSendSMS(kNumber.c_str(), kText.c_str(), false), c.result);
        EXPECT_EQ(fresh.modem.GetLastError(), c.error);
        EXPECT_EQ(fresh.fake->PendingExpectations(), 0u);
    }
}

// The result of a message that the network took comes late: it counts for the attempt that
// sent the message, which is written once.
TEST_F(SendSMSTest, LateResultCountsForTheAttemptThatSentIt) {
    struct Case {
        const char* name;
        std::vector<atsms::test::Chunk> chunks;  // after the PDU is written
        int result;
        std::uint32_t error;
    };
    const std::string echo = kPdu + kCtrlZ;
    // The PDU is read 5000 ms after it was written, for at most 10000 ms and a pass.
    const Case cases[] = {
        {"OK 400 ms after the reference",
         {{0, echo}, {5100, "\r\n+CMGS: 41\r\n"}, {5500, "\r\nOK\r\n"}},
         41,
         kUnset},
        {"reference without its OK", {{0, echo}, {5100, "\r\n+CMGS: 42\r\n"}}, 42, kUnset},
        {"result 1.5 s after the read limit",
         {{0, echo}, {16500, "\r\n+CMGS: 43\r\n\r\nOK\r\n"}},
         43,
         atsms::ERR_COMPORT_TIMEOUT},
        {"error 1.5 s after the read limit",
         {{0, echo}, {16500, "\r\n+CMS ERROR:"}, {18000, " 38\r\n"}},
         -1,
         2038},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness fresh;
        ASSERT_TRUE(fresh.Connect());
        fresh.modem.SetServiceCenterAddress(kServiceCentre.c_str());
        Script(*fresh.fake, Preparation());
        fresh.fake->Echo("AT+CMGS=18\r", "> ");
        fresh.fake->OnChunks(echo, c.chunks);
        const std::size_t before = Commands(Preparation()).size();

        EXPECT_EQ(
            fresh.modem.DoSendSMS(kNumber.c_str(), kText.c_str(), false, c.result < 0 ? 1 : 2),
            c.result);

        EXPECT_EQ(fresh.modem.GetLastError(), c.error);
        const std::vector<std::string> written = fresh.fake->WrittenCommands();
        ASSERT_EQ(written.size(), before + 2);
        EXPECT_EQ(written.back(), echo);
        EXPECT_TRUE(fresh.fake->Unexpected().empty());
    }
}

TEST_F(SendSMSTest, ResultLaterThanTwoReadLimitsLeavesTheAttemptFailed) {
    MakeReady();
    const std::string echo = kPdu + kCtrlZ;
    h.fake->Echo("AT+CMGS=18\r", "> ");
    h.fake->OnChunks(echo, {{0, echo}, {30000, "\r\n+CMGS: 44\r\n\r\nOK\r\n"}});

    EXPECT_EQ(Send(1), -1);

    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_COMPORT_TIMEOUT);
    // The next command does not take the late result for its own answer.
    h.clock->Advance(10000);
    h.fake->Echo("AT+CGMI\r", "ERROR\r\n");
    ASSERT_TRUE(h.modem.DoATCommand("AT+CGMI\r"));
    EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_ERROR);
}

TEST(SendSMSWriteTest, FailedWriteEndsTheAttemptWithItsCode) {
    struct Case {
        const char* failing;
        std::vector<std::uint32_t> pauses;
    };
    const Case cases[] = {
        {"AT+CMGS=", {}}, {"0011", {2000}},  // the PDU
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        auto clock = std::make_shared<VirtualClock>();
        auto fake = std::make_shared<FakeModem>(clock);
        auto device = std::make_shared<FailingWriteDevice>(fake);
        TestableModem modem(device, clock);
        fake->On("AT\r", "AT\r\r\nOK\r\n");
        ASSERT_TRUE(modem.Connect());
        clock->ClearSleeps();
        Script(*fake, Submit(kPdu, kOctets, Result(5)));
        device->FailWritesStartingWith(c.failing);

        EXPECT_EQ(modem._DoSendSMS(kNumber.c_str(), kText.c_str(), false), -1);
        EXPECT_EQ(modem.GetLastError(), atsms::ERR_COMPORT_WRITE);
        EXPECT_EQ(clock->FixedPauses(), c.pauses);
        EXPECT_EQ(device->Refused().size(), 1u);
    }
}

TEST_F(SendSMSTest, ClosedPortFailsTheAttempt) {
    ASSERT_TRUE(h.modem.Disconnect());
    EXPECT_EQ(h.modem._DoSendSMS(kNumber.c_str(), kText.c_str(), false), -1);
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_COMPORT_NOT_AVAILABLE);
    EXPECT_TRUE(h.clock->FixedPauses().empty());
}

TEST_F(SendSMSTest, TextOf160CharactersIsSentAnd161AreRefusedInEveryAttempt) {
    const std::string longest(160, 'a');
    // 140 octets of user data: every eight septets of "a" pack into seven octets.
    std::string userData;
    for (int i = 0; i < 20; ++i) {
        userData += "E170381C0E87C3";
    }
    const std::string pdu =
        "0011000A81"
        "1032547698"
        "0000FFA0" +
        userData;
    ASSERT_EQ(userData.size(), 2u * 140u);
    Script(*h.fake, Submit(pdu, 153, Result(9)));
    EXPECT_EQ(h.modem._DoSendSMS("0123456789", longest.c_str(), false), 9);
    ExpectScriptPlayedExactly();

    h.fake->ClearObservations();
    const std::string tooLong(161, 'a');
    Script(*h.fake, Preparation() + Preparation());
    EXPECT_EQ(h.modem.DoSendSMS(kNumber.c_str(), tooLong.c_str(), false, 2), -1);
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_SMS_TOO_LONG);
    EXPECT_EQ(h.fake->WrittenCommands(), Commands(Preparation() + Preparation()));

    // The length is checked before the number.
    EXPECT_EQ(h.modem._DoSendSMS("12\x1A", tooLong.c_str(), false), -1);
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_SMS_TOO_LONG);

    // The failed attempts left the modem unprepared.
    h.fake->ClearObservations();
    const Dialogue next = Preparation() + Submit(kPdu, kOctets, Result(3));
    Script(*h.fake, next);
    EXPECT_EQ(Send(1), 3);
    EXPECT_EQ(h.fake->WrittenCommands(), Commands(next));
}

TEST_F(SendSMSTest, NumberIsTrimmedAndOnlyDigitsReachThePdu) {
    struct Case {
        const char* number;
        std::string pdu;  // empty: refused before anything is written
        int octets;
    };
    const Case cases[] = {
        {"+4912345678", "0011000A919421436587" + kHelloTail, 18},
        {"4912345678", "0011000A819421436587" + kHelloTail, 18},
        {" \t+4912345678\r\n", "0011000A919421436587" + kHelloTail, 18},
        {"004912345678", "0011000C81009421436587" + kHelloTail, 19},
        {"+491234567", "001100099194214365F7" + kHelloTail, 18},
        {"", "0011000081" + kHelloTail, 13},
        {"++4912345678", "", 0},
        {"+ 4912345678", "", 0},
        {"+49 1234 5678", "", 0},
        {"49-1234", "", 0},
        {"#31#4912345678", "", 0},
        {"4912345678\x1A"
         "AT+CMGD=1\r",
         "", 0},
        {"0049\r\nATD123;", "", 0},
        {"49\xB2", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ModemHarness fresh;
        ASSERT_TRUE(fresh.Connect());
        if (c.pdu.empty()) {
            EXPECT_EQ(fresh.modem._DoSendSMS(c.number, kText.c_str(), false), -1);
            EXPECT_EQ(fresh.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT);
            EXPECT_TRUE(fresh.fake->Writes().empty());
            EXPECT_TRUE(fresh.clock->FixedPauses().empty());
            continue;
        }
        const Dialogue dialogue = Submit(c.pdu, c.octets, Result(4));
        Script(*fresh.fake, dialogue);
        EXPECT_EQ(fresh.modem._DoSendSMS(c.number, kText.c_str(), false), 4);
        EXPECT_EQ(fresh.fake->WrittenCommands(), Commands(dialogue));
    }
}

TEST_F(SendSMSTest, ZeroAttemptsWriteNothingAndKeepTheReadyFlag) {
    EXPECT_EQ(Send(0), -1);
    EXPECT_TRUE(h.fake->Writes().empty());
    EXPECT_EQ(h.modem.GetLastError(), kUnset);
    EXPECT_EQ(h.Elapsed(), 0u);

    MakeReady();
    EXPECT_EQ(Send(0), -1);
    const Dialogue dialogue = Submit(kPdu, kOctets, Result(2));
    Script(*h.fake, dialogue);
    EXPECT_EQ(Send(1), 2);
    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
}

TEST_F(SendSMSTest, FailingPinEndsTheCallAfterOnePreparation) {
    const Dialogue dialogue = {
        {"ATZ\r", "OK\r\n"},
        {"ATE1\r", "OK\r\n"},
        {"AT+CMEE=1\r", "OK\r\n"},
        {"AT+CPIN?\r", "+CPIN: SIM PUK\r\n\r\nOK\r\n"},
    };
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(5), -1);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_ENTER_PUK);
}

TEST_F(SendSMSTest, OtherFailingPreparationStepStartsTheNextAttempt) {
    const Dialogue dialogue = Dialogue{{"ATZ\r", "OK\r\n"}, {"ATE1\r", "ERROR\r\n"}} +
                              Preparation() + Submit(kPdu, kOctets, Result(5));
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(2), 5);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
    // A later success does not clear the code.
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_MODEM_ANSWER_ERROR);
}

TEST_F(SendSMSTest, FailedAttemptOnAReadyModemPreparesAgainAndSendsTheMessageAgain) {
    MakeReady();
    const Dialogue dialogue =
        Submit(kPdu, kOctets, "") + Preparation() + Submit(kPdu, kOctets, Result(6));
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(3), 6);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    ExpectScriptPlayedExactly();
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_COMPORT_TIMEOUT);
}

TEST_F(SendSMSTest, WhenEveryAttemptFailsTheLastFailureIsReported) {
    MakeReady();
    const Dialogue dialogue =
        Submit(kPdu, kOctets, "+CMS ERROR: 304\r\n") + Dialogue{{"ATZ\r", "+CME ERROR: 3\r\n"}};
    Script(*h.fake, dialogue);

    EXPECT_EQ(Send(2), -1);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    EXPECT_EQ(h.modem.GetLastError(), 1003u);
}

// Answer pacing: the PDU goes out at the prompt, the result ends the send.
class AnswerPacedSendTest : public SendSMSTest {
protected:
    void SetUp() override {
        h.modem.SetPacing(atsms::PACING_ANSWER);
        SendSMSTest::SetUp();
    }

    const std::string command = "AT+CMGS=18\r";
    const std::string body = kPdu + kCtrlZ;
};

TEST_F(AnswerPacedSendTest, PduIsWrittenAtThePromptAndTheResultEndsTheSend) {
    struct Case {
        const char* name;
        std::vector<atsms::test::Chunk> prompt;  // after the command
        std::vector<atsms::test::Chunk> result;  // after the PDU
        std::uint64_t pduAtMs;                   // after the command
        std::uint64_t doneAtMs;                  // after the PDU
    };
    const Case cases[] = {
        {"prompt with its space",
         {{0, command}, {30, "\r\n> "}},
         {{0, body}, {800, Result(7)}},
         30,
         800},
        {"bare prompt", {{0, command + "\r\n>"}}, {{0, body}, {800, Result(7)}}, 0, 800},
        {"result split over reads",
         {{5, command + "\r\n> "}},
         {{0, body}, {700, "\r\n+CMGS: 7\r"}, {750, "\n\r\nO"}, {900, "K\r\n"}},
         5,
         900},
        {"unsolicited lines before the prompt and inside the result",
         {{0, command}, {10, "\r\n+CMTI: \"SM\",2\r\n"}, {20, "\r\n> "}},
         {{0, body}, {100, "\r\n+CMGS: 7\r\n"}, {150, "\r\n^RSSI:9\r\n"}, {160, "\r\nOK\r\n"}},
         20,
         160},
    };
    MakeReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.fake->ClearObservations();
        h.fake->OnChunks(command, c.prompt);
        h.fake->OnChunks(body, c.result);
        const std::uint64_t start = h.clock->Now();

        EXPECT_EQ(Send(1), 7);

        const std::vector<atsms::test::WriteRecord>& writes = h.fake->Writes();
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].bytes, command);
        EXPECT_EQ(writes[1].bytes, body);
        EXPECT_EQ(writes[1].atMs - start, c.pduAtMs);
        EXPECT_EQ(h.clock->Now() - writes[1].atMs, c.doneAtMs);
        EXPECT_TRUE(h.clock->Sleeps().empty());
        h.modem.TakeUnsolicitedLines();
    }
}

TEST_F(AnswerPacedSendTest, UnsolicitedLinesAroundASendAreKept) {
    MakeReady();
    h.fake->OnChunks(command, {{0, command}, {10, "\r\n+CMTI: \"SM\",2\r\n"}, {20, "\r\n> "}});
    h.fake->OnChunks(
        body,
        {{0, body}, {100, "\r\n+CDS: 3\r\n000623\r\n"}, {200, Result(7)}, {300, "\r\nRING\r\n"}});
    ASSERT_EQ(Send(1), 7);
    h.clock->Advance(500);
    h.fake->Echo("AT\r", "OK\r\n");
    ASSERT_TRUE(h.modem.DoATCommand("AT\r"));
    ASSERT_EQ(h.modem.DoReadModemAnswer(), ANSWER_OK);
    EXPECT_EQ(h.modem.TakeUnsolicitedLines(),
              (std::vector<std::string>{"+CMTI: \"SM\",2", "+CDS: 3\r\n000623", "RING"}));
}

TEST_F(AnswerPacedSendTest, ModemThatNeverPromptsIsSentEscape) {
    MakeReady();
    h.fake->OnChunks(command, {{0, command}});
    h.fake->Silent(std::string(1, '\x1B'));

    EXPECT_EQ(Send(1), -1);

    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_NO_PROMPT);
    EXPECT_EQ(h.fake->WrittenCommands(), (std::vector<std::string>{command, "\x1B"}));
    // The read limit for the prompt, then a second for an answer to the ESC.
    EXPECT_EQ(h.Elapsed(), 11000u);
    EXPECT_TRUE(h.fake->Unexpected().empty());
}

// A command written after an ended dialogue, answered 200 ms after it is written: it must
// get its own answer, not one that the modem still owed to the send.
void ExpectOwnAnswerToNextCommand(ModemHarness& h) {
    const std::string query = "AT+CSQ\r";
    const std::string answer = "\r\n+CSQ: 20,99\r\n\r\nOK\r\n";
    h.fake->OnChunks(query, {{200, answer}});
    const std::uint64_t written = h.clock->Now();
    ASSERT_TRUE(h.modem.DoATCommand(query.c_str()));
    EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_OK);
    EXPECT_EQ(h.modem.GetModemReadBuffer(), answer);
    EXPECT_EQ(h.clock->Now() - written, 200u);
}

TEST_F(AnswerPacedSendTest, AnswerToTheEscapeIsSetAsideBeforeTheNextCommand) {
    struct Case {
        const char* name;
        std::uint32_t readMs;
        std::vector<atsms::test::Chunk> prompt;  // after the command
        std::vector<atsms::test::Chunk> escape;  // after the ESC
        std::uint64_t doneAtMs;                  // after the ESC
        std::vector<std::string> unsolicited;
    };
    const Case cases[] = {
        {"prompt after the limit, then OK",
         10000,
         {{0, command}, {10050, "\r\n> "}},
         {{100, "\r\nOK\r\n"}},
         100,
         {}},
        {"error with a notification before it",
         10000,
         {{0, command}},
         {{30, "\r\n+CMTI: \"SM\",4\r\n"}, {60, "\r\nERROR\r\n"}},
         60,
         {"+CMTI: \"SM\",4"}},
        {"silent", 10000, {{0, command}}, {}, 1000, {}},
        {"silent under a short read limit", 400, {{0, command}}, {}, 400, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness fresh;
        fresh.modem.SetPacing(atsms::PACING_ANSWER);
        fresh.modem.SetReadTimeout(c.readMs);
        ASSERT_TRUE(fresh.Connect());
        fresh.fake->OnChunks(command, c.prompt);
        fresh.fake->OnChunks("\x1B", c.escape);

        EXPECT_EQ(fresh.modem._DoSendSMS(kNumber.c_str(), kText.c_str(), false), -1);

        EXPECT_EQ(fresh.modem.GetLastError(), atsms::ERR_NO_PROMPT);
        const auto& writes = fresh.fake->Writes();
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[1].atMs - writes[0].atMs, c.readMs);
        EXPECT_EQ(fresh.clock->Now() - writes[1].atMs, c.doneAtMs);
        ExpectOwnAnswerToNextCommand(fresh);
        EXPECT_EQ(fresh.modem.TakeUnsolicitedLines(), c.unsolicited);
        EXPECT_TRUE(fresh.fake->Unexpected().empty());
    }
}

TEST_F(AnswerPacedSendTest, RestOfAResultCutByTheNetworkLimitIsSetAside) {
    struct Case {
        const char* name;
        std::vector<atsms::test::Chunk> result;  // after the PDU
        std::uint64_t doneAtMs;                  // after the PDU
    };
    const Case cases[] = {
        {"final line after the limit",
         {{0, body + "\r\n+CMGS: 7\r\n"}, {20100, "\r\nOK\r\n"}},
         20100},
        {"final line never comes", {{0, body + "\r\n+CMGS: 7\r\n"}}, 21000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness fresh;
        fresh.modem.SetPacing(atsms::PACING_ANSWER);
        ASSERT_TRUE(fresh.Connect());
        fresh.modem.SetNetworkTimeout(20000);
        fresh.fake->OnChunks(command, {{0, command + "\r\n> "}});
        fresh.fake->OnChunks(body, c.result);

        EXPECT_EQ(fresh.modem._DoSendSMS(kNumber.c_str(), kText.c_str(), false), 7);

        EXPECT_EQ(fresh.modem.GetLastError(), kUnset);
        EXPECT_EQ(fresh.clock->Now() - fresh.fake->Writes().back().atMs, c.doneAtMs);
        ExpectOwnAnswerToNextCommand(fresh);
        EXPECT_TRUE(fresh.fake->Unexpected().empty());
    }
}

TEST_F(AnswerPacedSendTest, LineThatHangsUpInsteadOfThePromptIsReportedAsSuch) {
    MakeReady();
    h.fake->Silent(command);
    h.fake->forcedWait = atsms::WaitResult::HungUp;
    const std::uint64_t start = h.clock->Now();

    EXPECT_EQ(Send(1), -1);

    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_COMPORT_NOT_AVAILABLE);
    EXPECT_EQ(h.fake->WrittenCommands(), (std::vector<std::string>{command}));
    EXPECT_EQ(h.clock->Now(), start);
}

TEST_F(AnswerPacedSendTest, RefusalInsteadOfThePromptEndsTheAttemptWithItsCode) {
    MakeReady();
    // Not the first send of the connection: the refusal is not tried again.
    h.fake->OnChunks(command, {{0, command + "\r\n+CMS ERROR: 500\r\n"}});

    EXPECT_EQ(Send(1), -1);

    EXPECT_EQ(h.modem.GetLastError(), 2500u);
    EXPECT_EQ(h.fake->WrittenCommands(), (std::vector<std::string>{command}));
}

TEST_F(AnswerPacedSendTest, ResultWaitsForTheNetworkLimit) {
    struct Case {
        const char* name;
        std::uint32_t networkMs;
        std::uint32_t resultAtMs;  // after the PDU
        int result;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"within the default limit", 60000, 45000, 7, kUnset},
        {"after the limit, within one read limit more", 20000, 25000, 7,
         atsms::ERR_COMPORT_TIMEOUT},
        {"after both", 20000, 31000, -1, atsms::ERR_COMPORT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness fresh;
        fresh.modem.SetPacing(atsms::PACING_ANSWER);
        ASSERT_TRUE(fresh.Connect());
        fresh.modem.SetNetworkTimeout(c.networkMs);
        fresh.fake->OnChunks(command, {{0, command + "\r\n> "}});
        fresh.fake->OnChunks(body, {{0, body}, {c.resultAtMs, Result(7)}});

        EXPECT_EQ(fresh.modem._DoSendSMS(kNumber.c_str(), kText.c_str(), false), c.result);

        EXPECT_EQ(fresh.modem.GetLastError(), c.error);
        EXPECT_EQ(fresh.fake->WrittenCommands(), (std::vector<std::string>{command, body}));
    }
}

TEST_F(AnswerPacedSendTest, FirstSendRefusedWhileTheModemStartsUpIsTriedAgain) {
    struct Case {
        const char* name;
        std::string refusal;
        bool atThePrompt;
    };
    const Case cases[] = {
        {"500 instead of the prompt", "+CMS ERROR: 500\r\n", true},
        {"330 instead of the prompt", "+CMS ERROR: 330\r\n", true},
        {"500 as the result", "+CMS ERROR: 500\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness fresh;
        fresh.modem.SetPacing(atsms::PACING_ANSWER);
        ASSERT_TRUE(fresh.Connect());
        for (int refused = 0; refused < 2; ++refused) {
            if (c.atThePrompt) {
                fresh.fake->OnChunks(command, {{0, command + "\r\n" + c.refusal}});
            } else {
                fresh.fake->OnChunks(command, {{0, command + "\r\n> "}});
                fresh.fake->OnChunks(body, {{0, body + "\r\n" + c.refusal}});
            }
        }
        fresh.fake->OnChunks(command, {{0, command + "\r\n> "}});
        fresh.fake->OnChunks(body, {{0, body}, {300, Result(8)}});

        EXPECT_EQ(fresh.modem._DoSendSMS(kNumber.c_str(), kText.c_str(), false), 8);

        EXPECT_EQ(fresh.fake->PendingExpectations(), 0u);
        EXPECT_TRUE(fresh.fake->Unexpected().empty());
        // A short, growing pause before each new try.
        EXPECT_EQ(fresh.clock->Sleeps(), (std::vector<std::uint32_t>{250, 500}));
    }
}

TEST_F(AnswerPacedSendTest, StartUpRefusalIsTriedAgainOnlyWithinTheNetworkLimit) {
    ModemHarness fresh;
    fresh.modem.SetPacing(atsms::PACING_ANSWER);
    ASSERT_TRUE(fresh.Connect());
    fresh.modem.SetNetworkTimeout(5000);
    for (int i = 0; i < 20; ++i) {
        fresh.fake->OnChunks(command, {{0, command + "\r\n+CMS ERROR: 330\r\n"}});
    }

    EXPECT_EQ(fresh.modem._DoSendSMS(kNumber.c_str(), kText.c_str(), false), -1);

    EXPECT_EQ(fresh.modem.GetLastError(), 2330u);
    EXPECT_LT(fresh.Elapsed(), 5000u);
    EXPECT_GT(fresh.fake->WrittenCommands().size(), 2u);
}

TEST_F(AnswerPacedSendTest, SimBusyAfterThePinIsWaitedForAndThePinEnteredOnce) {
    ModemHarness fresh;
    fresh.modem.SetPacing(atsms::PACING_ANSWER);
    ASSERT_TRUE(fresh.Connect());
    fresh.modem.SetPIN("1234");
    fresh.modem.SetServiceCenterAddress(kServiceCentre.c_str());
    const Dialogue busy = {{"AT+CMGF=0\r", "+CME ERROR: 14\r\n"},
                           {"AT+CMGF=0\r", "+CME ERROR: 14\r\n"}};
    Dialogue dialogue = {
        {"ATZ\r", "OK\r\n"},          {"ATE1\r", "OK\r\n"},
        {"AT+CMEE=1\r", "OK\r\n"},    {"AT+CPIN?\r", "+CPIN: SIM PIN\r\n\r\nOK\r\n"},
        {"AT+CPIN=1234\r", "OK\r\n"},
    };
    dialogue = dialogue + busy;
    const Dialogue rest = Preparation();
    dialogue.insert(dialogue.end(), rest.begin() + 4, rest.end());  // from AT+CMGF=0
    Script(*fresh.fake, dialogue);
    fresh.fake->OnChunks(command, {{0, command + "\r\n> "}});
    fresh.fake->OnChunks(body, {{0, body}, {300, Result(9)}});

    EXPECT_EQ(fresh.modem.DoSendSMS(kNumber.c_str(), kText.c_str(), false, 1), 9);

    EXPECT_TRUE(fresh.fake->Unexpected().empty());
    EXPECT_EQ(fresh.fake->PendingExpectations(), 0u);
    const std::vector<std::string> written = fresh.fake->WrittenCommands();
    EXPECT_EQ(std::count(written.begin(), written.end(), "AT+CPIN=1234\r"), 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), "AT+CMGF=0\r"), 3);
    EXPECT_EQ(fresh.clock->Sleeps(), (std::vector<std::uint32_t>{100, 200}));
}

}  // namespace
