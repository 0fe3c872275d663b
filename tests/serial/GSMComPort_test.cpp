#include "serial/GSMComPort.h"

#include <gtest/gtest.h>

#include "support/FakeModem.h"

namespace atsms {
namespace {

using test::Chunk;
using test::FakeModem;
using test::VirtualClock;

class GSMComPortTest : public ::testing::Test {
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeModem> fake = std::make_shared<FakeModem>(clock);
    CGSMComPort port{fake, clock};

    void SetUp() override { ASSERT_EQ(port.Open(), 1); }
    void Write(const std::string& s) {
        port.Write(reinterpret_cast<const std::uint8_t*>(s.data()),
                   static_cast<std::uint32_t>(s.size()));
    }
    std::string Answer() const {
        return std::string(reinterpret_cast<const char*>(port.GetData()),
                           static_cast<std::size_t>(port.GetDataLength()));
    }
};

// A raw reply, as it arrives after a command, and what the reader makes of it.
struct ReplyCase {
    const char* name;
    std::string command;
    std::vector<Chunk> chunks;  // offsets from the write
    _ModemAnswerEnum answer;
    std::string text;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyTable : public GSMComPortTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTable, RecognisesTheAnswer) {
    const ReplyCase& c = GetParam();
    fake->OnChunks(c.command, c.chunks);
    Write(c.command);
    const int n = port.Read(10000);
    ASSERT_GE(n, 0) << c.name;
    EXPECT_EQ(port.GetAnswer(), c.answer) << c.name;
    EXPECT_EQ(Answer(), c.text) << c.name;
    EXPECT_EQ(n, static_cast<int>(c.text.size()));
}

const std::string kCrLf = "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTable,
    ::testing::Values(
        ReplyCase{"EchoThenOkInOnePass", "AT\r", {{0, "AT\r\r\nOK\r\n"}}, ANSWER_OK, "OK\r\n"},
        ReplyCase{"EchoOff", "AT\r", {{0, "\r\nOK\r\n"}}, ANSWER_OK, "\r\nOK\r\n"},
        ReplyCase{"EchoAndOkInTwoPasses",
                  "AT\r",
                  {{0, "AT\r"}, {1500, "\r\nOK\r\n"}},
                  ANSWER_OK,
                  "\r\nOK\r\n"},
        ReplyCase{"NumericOk", "ATV0\r", {{0, "ATV0\r0\r"}}, ANSWER_OK, "0\r"},
        ReplyCase{"CmgsBeforeOk",
                  "AT+CMGS=18\r",
                  {{0, "AT+CMGS=18\r\r\n> 0011\x1a\r\n+CMGS: 42\r\n\r\nOK\r\n"}},
                  ANSWER_CMGS,
                  "> 0011\x1a\r\n+CMGS: 42\r\n\r\nOK\r\n"},
        ReplyCase{"CpinPin2NotPin",
                  "AT+CPIN?\r",
                  {{0, "\r\n+CPIN: SIM PIN2\r\n\r\nOK\r\n"}},
                  ANSWER_CPIN_SIM_PIN2,
                  "\r\n+CPIN: SIM PIN2\r\n\r\nOK\r\n"},
        ReplyCase{"CpinOtherState",
                  "AT+CPIN?\r",
                  {{0, "\r\n+CPIN: PH-FSIM PIN\r\n\r\nOK\r\n"}},
                  ANSWER_CPIN_OTHER,
                  "\r\n+CPIN: PH-FSIM PIN\r\n\r\nOK\r\n"},
        ReplyCase{"CpinLineBreakNotYetArrived",
                  "AT+CPIN?\r",
                  {{0, "\r\n+CPIN: SIM PIN"}},
                  ANSWER_CPIN_OTHER,
                  "\r\n+CPIN: SIM PIN"},
        ReplyCase{"CmsErrorBeforeItsNumber",
                  "AT+CMGS=5\r",
                  {{0, "\r\n+CMS ERROR:"}},
                  ANSWER_CMS_ERROR,
                  "\r\n+CMS ERROR:"},
        ReplyCase{"PatternSplitOverTwoPasses",
                  "AT+CGMI\r",
                  {{0, "\r\nSIEMENS\r\n\r\nO"}, {1500, "K\r\n"}},
                  ANSWER_OK,
                  "\r\nSIEMENS\r\n\r\nOK\r\n"},
        ReplyCase{
            "ErrorAtLineStart", "AT+FOO\r", {{0, "\r\nERROR\r\n"}}, ANSWER_ERROR, "\r\nERROR\r\n"},
        ReplyCase{"CmeError",
                  "AT+CPIN=1\r",
                  {{0, "\r\n+CME ERROR: 16\r\n"}},
                  ANSWER_CME_ERROR,
                  "\r\n+CME ERROR: 16\r\n"},
        ReplyCase{"NetworkOperator",
                  "AT+COPS?\r",
                  {{0, "\r\n+COPS: 0,2,\"23102\"\r\n\r\nOK\r\n"}},
                  ANSWER_NETWORK_23102,
                  "\r\n+COPS: 0,2,\"23102\"\r\n\r\nOK\r\n"},
        ReplyCase{"ServiceCentreBeforeOk",
                  "AT+CSCA?\r",
                  {{0, "\r\n+CSCA: \"+421903333000\",145\r\n\r\nOK\r\n"}},
                  ANSWER_SMSC_23102,
                  "\r\n+CSCA: \"+421903333000\",145\r\n\r\nOK\r\n"},
        // A message whose PDU happens to hold network digits is still a message.
        ReplyCase{"CmgrHoldingNetworkDigits",
                  "AT+CMGR=1\r",
                  {{0, "\r\n+CMGR: 1,,20\r\n0004231010000\r\n\r\nOK\r\n"}},
                  ANSWER_CMGR,
                  "\r\n+CMGR: 1,,20\r\n0004231010000\r\n\r\nOK\r\n"},
        ReplyCase{"CmglHoldingNetworkDigits",
                  "AT+CMGL=4\r",
                  {{0, "\r\n+CMGL: 2,1,,20\r\n0004231060000\r\n\r\nOK\r\n"}},
                  ANSWER_CMGL,
                  "\r\n+CMGL: 2,1,,20\r\n0004231060000\r\n\r\nOK\r\n"},
        // A number ending in 0 before a carriage return is no numeric OK.
        ReplyCase{"ModelNameEndingInZero",
                  "AT+CGMM\r",
                  {{0, "\r\nSIM800\r\n"}, {1500, "\r\nOK\r\n"}},
                  ANSWER_OK,
                  "\r\nSIM800\r\n\r\nOK\r\n"},
        ReplyCase{"UnsolicitedRssiIsNoAnswer",
                  "AT+CGMI\r",
                  {{0, "\r\n^RSSI:10\r\n"}, {1500, "\r\nQuectel\r\n\r\nOK\r\n"}},
                  ANSWER_OK,
                  "\r\n^RSSI:10\r\n\r\nQuectel\r\n\r\nOK\r\n"},
        ReplyCase{"OkInsideAWordIsNoAnswer",
                  "AT+CGMI\r",
                  {{0, "\r\nNOKIA"}, {1500, "\r\n\r\nOK\r\n"}},
                  ANSWER_OK,
                  "\r\nNOKIA\r\n\r\nOK\r\n"},
        // A pattern ends the read only together with a final result line.
        ReplyCase{"OkSomeTimeAfterTheReference",
                  "AT+CMGS=18\r",
                  {{0, "\r\n+CMGS: 41\r\n"}, {400, "\r\nOK\r\n"}},
                  ANSWER_CMGS,
                  "\r\n+CMGS: 41\r\n\r\nOK\r\n"},
        ReplyCase{"ErrorLineCutBeforeItsNumber",
                  "AT+CMGS=5\r",
                  {{0, "\r\n+CMS ERROR:"}, {1500, " 38\r\n"}},
                  ANSWER_CMS_ERROR,
                  "\r\n+CMS ERROR: 38\r\n"},
        ReplyCase{"ErrorLineCutBeforeItsLineEnd",
                  "AT+CPIN=1234\r",
                  {{0, "\r\n+CME ERROR: 1"}, {1500, "6\r"}, {3000, "\n"}},
                  ANSWER_CME_ERROR,
                  // The "\r" ends the line (as after ATV0); the "\n" comes with the next read.
                  "\r\n+CME ERROR: 16\r"},
        ReplyCase{"InformationThenOkInALaterPass",
                  "AT+CPIN?\r",
                  {{0, "\r\n+CPIN: READY\r\n"}, {2500, "\r\nOK\r\n"}},
                  ANSWER_CPIN_READY,
                  "\r\n+CPIN: READY\r\n\r\nOK\r\n"},
        ReplyCase{"NumericResultsAfterATV0",
                  "AT+CPIN?\r",
                  {{0, "+CPIN: SIM PIN\r\n"}, {1500, "0\r"}},
                  ANSWER_CPIN_SIM_PIN,
                  "+CPIN: SIM PIN\r\n0\r"},
        ReplyCase{"NumericErrorAfterATV0",
                  "AT+CMGS=5\r",
                  {{0, "+CMGS: 7\r\n"}, {1500, "4\r"}},
                  ANSWER_CMGS,
                  "+CMGS: 7\r\n4\r"},
        ReplyCase{"NulByteInAnswer",
                  "AT+CGMI\r",
                  {{0, std::string("\r\nA\0B\r\n\r\nOK\r\n", 13)}},
                  ANSWER_OK,
                  std::string("\r\nA\0B\r\n\r\nOK\r\n", 13)}),
    [](const ::testing::TestParamInfo<ReplyCase>& tested) { return tested.param.name; });

// A pattern whose final result never comes: the time limit ends the read with the answer
// found, not with a time-out.
TEST_F(GSMComPortTest, PatternWithoutAFinalResultIsGivenAtTheLimit) {
    struct Case {
        const char* name;
        std::string reply;
        _ModemAnswerEnum answer;
    };
    const Case cases[] = {
        {"reference without OK", "\r\n+CMGS: 41\r\n", ANSWER_CMGS},
        {"SIM state without OK", "\r\n+CPIN: SIM PIN\r\n", ANSWER_CPIN_SIM_PIN},
        {"error line without its line end", "\r\n+CME ERROR: 10", ANSWER_CME_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->OnChunks("AT+X\r", {{0, c.reply}});
        Write("AT+X\r");
        const std::uint64_t start = clock->Now();
        EXPECT_EQ(port.Read(3000), static_cast<int>(c.reply.size()));
        EXPECT_EQ(port.GetAnswer(), c.answer);
        EXPECT_EQ(Answer(), c.reply);
        EXPECT_FALSE(port.IsAnswerComplete());
        const std::uint64_t took = clock->Now() - start;
        EXPECT_GT(took, 3000u);
        EXPECT_LE(took, 3000u + 1200u);
    }
}

TEST_F(GSMComPortTest, AnswerWithItsFinalResultIsComplete) {
    fake->OnChunks("AT\r", {{0, "AT\r\r\nOK\r\n"}});
    Write("AT\r");
    ASSERT_EQ(port.Read(10000), 4);
    EXPECT_TRUE(port.IsAnswerComplete());
}

TEST(GSMComPortFinalResult, CountsOnlyWholeResultLines) {
    struct Case {
        const char* text;
        bool final;
    };
    const Case cases[] = {
        {"OK\r\n", true},
        {"\r\n+CSQ: 20,0\r\n\r\nOK\r\n", true},
        {"\r\nERROR\r\n", true},
        {"+CME ERROR: 10\r\n", true},
        {"\r\n+CMS ERROR: 38\r\n", true},
        {"0\r", true},
        {"+CPIN: READY\r\n4\r", true},
        {"OK", false},
        {"OK\r", false},
        {"NOK\r\n", false},
        {"+CMS ERROR:", false},
        {"+CMS ERROR: 38\r", true},  // the numeric results of ATV0 end in "\r" alone
        {"+CMS ERROR: 3", false},
        {"+CSQ: 20,0\r\n", false},
        {"SIM800\r\n", false},
        {"\r\n> ", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CGSMComPort::HasFinalResult(c.text), c.final) << c.text;
    }
}

TEST_F(GSMComPortTest, WaitingInputIsTakenWithoutWaitingAndIsNoAnswer) {
    fake->DeliverAt(0, "\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n");
    fake->DeliverAt(500, "late");
    const std::uint64_t start = clock->Now();
    EXPECT_EQ(port.TakeWaitingInput(), "\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n");
    EXPECT_EQ(clock->Now(), start);
    EXPECT_EQ(port.TakeWaitingInput(), "");
    EXPECT_EQ(port.Read(2000), -2);
}

TEST_F(GSMComPortTest, WaitingInputOfAClosedPortIsEmpty) {
    fake->DeliverAt(0, "OK\r\n");
    port.Close();
    EXPECT_EQ(port.TakeWaitingInput(), "");
}

TEST_F(GSMComPortTest, EmptyEchoRemovesOnlyALeadingLineBreak) {
    fake->DeliverAt(0, "\r\nOK\r\n");
    EXPECT_EQ(port.Read(10000), 4);
    EXPECT_EQ(Answer(), "OK\r\n");
}

TEST_F(GSMComPortTest, EchoIsRemovedWhereverItStands) {
    std::string text = "junk AT\r\r\nOK\r\n";
    CGSMComPort::RemoveEcho(text, "AT\r");
    EXPECT_EQ(text, "junk \r\nOK\r\n");
}

TEST_F(GSMComPortTest, TimeOutDiscardsTheTextAndKeepsTheLastAnswer) {
    fake->DeliverAt(0, "OK\r\n");
    ASSERT_EQ(port.Read(10000), 4);
    Write("AT+CGMI\r");
    fake->DeliverAt(clock->Now(), "\r\nnothing that matches");
    const std::uint64_t start = clock->Now();
    EXPECT_EQ(port.Read(3000), -2);
    EXPECT_EQ(port.GetDataLength(), 0);
    EXPECT_EQ(port.GetAnswer(), ANSWER_OK);
    // Tested only between passes: the limit plus at most one pass of 200 + 1000 ms.
    const std::uint64_t took = clock->Now() - start;
    EXPECT_GT(took, 3000u);
    EXPECT_LE(took, 3000u + 1200u);
}

TEST_F(GSMComPortTest, ShortLimitStillAllowsOnePass) {
    fake->DeliverAt(100, "\r\nOK\r\n");
    EXPECT_EQ(port.Read(0), 4);
}

TEST_F(GSMComPortTest, LeftoverBytesBeginTheNextAnswer) {
    fake->DeliverAt(0, "\r\n+CMS ERROR:");
    ASSERT_GE(port.Read(10000), 0);
    EXPECT_EQ(port.GetAnswer(), ANSWER_CMS_ERROR);
    fake->DeliverAt(clock->Now() + 10, " 500\r\n\r\nOK\r\n");
    ASSERT_GE(port.Read(10000), 0);
    EXPECT_EQ(Answer(), " 500\r\n\r\nOK\r\n");
}

TEST_F(GSMComPortTest, ClosedPortTimesOutWithoutSpinning) {
    port.Close();
    EXPECT_EQ(port.Read(2000), -2);
    EXPECT_LE(clock->Now(), 2000u + 200u);
}

TEST_F(GSMComPortTest, PatternListIsInItsFixedOrder) {
    const auto& p = port.GetAnswerPatterns();
    ASSERT_EQ(p.size(), 22u);
    EXPECT_EQ(p[ANSWER_CME_ERROR], "+CME ERROR:");
    EXPECT_EQ(p[ANSWER_CPIN_OTHER], "+CPIN: ");
    EXPECT_EQ(p[ANSWER_SMSC_23106], "421949909909");
    EXPECT_EQ(p[ANSWER_NETWORK_23101], "23101");
    EXPECT_EQ(p[ANSWER_OK_NUMERIC], "0\r");
    EXPECT_EQ(p[ANSWER_ERROR], "ERROR\r\n");
}

// The answer-paced reader: no pauses, back as soon as the answer is complete.
class AnswerPacedTest : public GSMComPortTest {
protected:
    void SetUp() override {
        GSMComPortTest::SetUp();
        port.SetPacing(PACING_ANSWER);
    }
};

struct PacedCase {
    const char* name;
    std::string command;
    std::vector<Chunk> chunks;
    bool untilPrompt;
    _ModemAnswerEnum answer;
    std::string text;
    std::uint64_t doneAtMs;  // when the read returns, after the write
    std::vector<std::string> unsolicited;
};

void PrintTo(const PacedCase& c, std::ostream* os) {
    *os << c.name;
}

class PacedTable : public AnswerPacedTest, public ::testing::WithParamInterface<PacedCase> {};

TEST_P(PacedTable, EndsWithTheCompleteAnswer) {
    const PacedCase& c = GetParam();
    fake->OnChunks(c.command, c.chunks);
    Write(c.command);
    const std::uint64_t start = clock->Now();
    const int n = c.untilPrompt ? port.ReadPrompt(10000) : port.Read(10000);
    ASSERT_EQ(n, static_cast<int>(c.text.size()));
    EXPECT_EQ(Answer(), c.text);
    EXPECT_EQ(clock->Now() - start, c.doneAtMs);
    EXPECT_TRUE(clock->Sleeps().empty());
    EXPECT_TRUE(port.IsAnswerComplete());
    EXPECT_EQ(port.HasPrompt(), c.untilPrompt && c.answer == ANSWER_NONE);
    if (c.answer != ANSWER_NONE) {
        EXPECT_EQ(port.GetAnswer(), c.answer);
    }
    EXPECT_EQ(port.TakeUnsolicitedLines(), c.unsolicited);
}

INSTANTIATE_TEST_SUITE_P(
    Paced, PacedTable,
    ::testing::Values(
        PacedCase{"OkAtOnce", "AT\r", {{3, "AT\r\r\nOK\r\n"}}, false, ANSWER_OK, "OK\r\n", 3, {}},
        PacedCase{"FinalResultSplitOverReads",
                  "AT+CGMI\r",
                  {{2, "AT+CGMI\r\r\nSIEMENS\r\n\r\nO"}, {9, "K\r"}, {12, "\n"}},
                  false,
                  ANSWER_OK,
                  "SIEMENS\r\n\r\nOK\r\n",
                  12,
                  {}},
        PacedCase{"ReferenceThenItsOk",
                  "0011\x1a",
                  {{1, "0011\x1a"}, {900, "\r\n+CMGS: 41\r\n"}, {1300, "\r\nOK\r\n"}},
                  false,
                  ANSWER_CMGS,
                  "\r\n+CMGS: 41\r\n\r\nOK\r\n",
                  1300,
                  {}},
        PacedCase{"PromptWithItsSpace",
                  "AT+CMGS=18\r",
                  {{4, "AT+CMGS=18\r\r\n> "}},
                  true,
                  ANSWER_NONE,
                  "> ",
                  4,
                  {}},
        PacedCase{"BarePrompt",
                  "AT+CMGS=18\r",
                  {{4, "AT+CMGS=18\r"}, {6, "\r\n>"}},
                  true,
                  ANSWER_NONE,
                  "\r\n>",
                  6,
                  {}},
        PacedCase{"NumericResultsErrorEndsInCarriageReturn",
                  "AT+CPIN=1234\r",
                  {{3, "AT+CPIN=1234\r+CME ERROR: 16\r"}},
                  false,
                  ANSWER_CME_ERROR,
                  "+CME ERROR: 16\r",
                  3,
                  {}},
        PacedCase{"ErrorInsteadOfThePrompt",
                  "AT+CMGS=18\r",
                  {{4, "AT+CMGS=18\r\r\n+CMS ERROR: 330\r\n"}},
                  true,
                  ANSWER_CMS_ERROR,
                  "+CMS ERROR: 330\r\n",
                  4,
                  {}},
        PacedCase{"UnsolicitedBeforeTheAnswer",
                  "AT+CPIN?\r",
                  {{1, "AT+CPIN?\r"},
                   {2, "\r\n+CMTI: \"SM\",1\r\n"},
                   {5, "\r\n+CPIN: READY\r\n\r\nOK\r\n"}},
                  false,
                  ANSWER_CPIN_READY,
                  "\r\n+CPIN: READY\r\n\r\nOK\r\n",
                  5,
                  {"+CMTI: \"SM\",1"}},
        // A status report's PDU holding network digits is no answer to the listing.
        PacedCase{"UnsolicitedInsideTheAnswer",
                  "AT+CMGL=4\r",
                  {{1, "AT+CMGL=4\r\r\n+CMGL: 1,1,,5\r\n00AA\r\n"},
                   {3, "\r\n+CDS: 6\r\n0006231010\r\n"},
                   {5, "\r\nOK\r\n"}},
                  false,
                  ANSWER_CMGL,
                  "+CMGL: 1,1,,5\r\n00AA\r\n\r\nOK\r\n",
                  5,
                  {"+CDS: 6\r\n0006231010"}},
        PacedCase{"UnsolicitedRightAfterTheAnswer",
                  "AT\r",
                  {{1, "AT\r\r\nOK\r\n\r\nRING\r\n"}},
                  false,
                  ANSWER_OK,
                  "OK\r\n",
                  1,
                  {"RING"}},
        // A SIM800 at start: the SIM's and the radio's state come on their own, around the
        // answer to the first AT; they are no answer to it.
        PacedCase{"SimStateRightAfterTheFirstAnswer",
                  "AT\r",
                  {{1, "AT\r\r\nOK\r\n\r\n+CFUN: 1\r\n\r\n+CPIN: READY\r\n"}},
                  false,
                  ANSWER_OK,
                  "OK\r\n",
                  1,
                  {"+CFUN: 1", "+CPIN: READY"}},
        PacedCase{"SimStateBeforeTheAnswer",
                  "AT\r",
                  {{1, "AT\r"}, {2, "\r\n+CPIN: READY\r\n"}, {4, "\r\nOK\r\n"}},
                  false,
                  ANSWER_OK,
                  "\r\nOK\r\n",
                  4,
                  {"+CPIN: READY"}},
        PacedCase{"SimStateAfterTheEnteredPin",
                  "AT+CPIN=1234\r",
                  {{3, "AT+CPIN=1234\r\r\nOK\r\n\r\n+CPIN: READY\r\n"}},
                  false,
                  ANSWER_OK,
                  "OK\r\n",
                  3,
                  {"+CPIN: READY"}},
        PacedCase{"SimStateAfterTheRadioIsSwitchedOn",
                  "AT+CFUN=1\r",
                  {{3, "AT+CFUN=1\r\r\n+CPIN: READY\r\n"}, {900, "\r\nOK\r\n"}},
                  false,
                  ANSWER_OK,
                  "\r\nOK\r\n",
                  900,
                  {"+CPIN: READY"}},
        // Asked for, the same line is the answer, in whatever case the question was written.
        PacedCase{"SimStateAskedFor",
                  "at+cpin?\r",
                  {{1, "at+cpin?\r\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n"}},
                  false,
                  ANSWER_CPIN_SIM_PIN,
                  "+CPIN: SIM PIN\r\n\r\nOK\r\n",
                  1,
                  {}},
        PacedCase{"RadioStateAskedFor",
                  "AT+CFUN?\r",
                  {{1, "AT+CFUN?\r\r\n+CFUN: 1\r\n\r\nOK\r\n"}},
                  false,
                  ANSWER_OK,
                  "+CFUN: 1\r\n\r\nOK\r\n",
                  1,
                  {}},
        PacedCase{"UnsolicitedLineAloneIsNoAnswer",
                  "AT+CGMI\r",
                  {{1, "AT+CGMI\r\r\n^RSSI:12\r\n"}, {40, "\r\nQuectel\r\n\r\nOK\r\n"}},
                  false,
                  ANSWER_OK,
                  "\r\nQuectel\r\n\r\nOK\r\n",
                  40,
                  {"^RSSI:12"}}),
    [](const ::testing::TestParamInfo<PacedCase>& tested) { return tested.param.name; });

// An unsolicited line cut in two by the next command: its first piece came after an
// answer's final result or in the input set aside before the command, its rest ("0\r\n" of
// "^RSSI:10") comes before the next command's echo and is no final result.
struct CutLineCase {
    const char* name;
    std::vector<Chunk> firstAnswer;   // to "AT\r"
    std::string waiting;              // arrives before "ATZ\r" is written
    std::string setAside;             // what is set aside of it
    std::vector<Chunk> secondAnswer;  // to "ATZ\r"
    std::string text;
    std::uint64_t doneAtMs;
    std::vector<std::string> unsolicited;
};

void PrintTo(const CutLineCase& c, std::ostream* os) {
    *os << c.name;
}

class CutLineTable : public AnswerPacedTest, public ::testing::WithParamInterface<CutLineCase> {};

TEST_P(CutLineTable, TheRestOfTheLineIsNoAnswer) {
    const CutLineCase& c = GetParam();
    fake->OnChunks("AT\r", c.firstAnswer);
    Write("AT\r");
    ASSERT_GE(port.Read(10000), 0);
    EXPECT_EQ(port.GetAnswer(), ANSWER_OK);
    fake->DeliverAt(clock->Now(), c.waiting);
    EXPECT_EQ(port.TakeWaitingLines(), c.setAside);
    fake->OnChunks("ATZ\r", c.secondAnswer);
    Write("ATZ\r");
    const std::uint64_t start = clock->Now();
    ASSERT_EQ(port.Read(10000), static_cast<int>(c.text.size()));
    EXPECT_EQ(Answer(), c.text);
    EXPECT_EQ(port.GetAnswer(), ANSWER_OK);
    EXPECT_EQ(clock->Now() - start, c.doneAtMs);
    EXPECT_EQ(port.TakeUnsolicitedLines(), c.unsolicited);
}

INSTANTIATE_TEST_SUITE_P(
    Paced, CutLineTable,
    ::testing::Values(CutLineCase{"AfterTheFinalResult",
                                  {{1, "AT\r\r\nOK\r\n\r\n^RSSI:1"}},
                                  "",
                                  "",
                                  {{1, "0\r\n"}, {3, "ATZ\r\r\nOK\r\n"}},
                                  "OK\r\n",
                                  3,
                                  {"^RSSI:10"}},
                      CutLineCase{"InTheInputSetAside",
                                  {{1, "AT\r\r\nOK\r\n"}},
                                  "\r\n+CMTI: \"SM\",1",
                                  "\r\n",
                                  {{1, "0\r\nATZ\r"}, {3, "\r\nOK\r\n"}},
                                  "\r\nOK\r\n",
                                  3,
                                  {"+CMTI: \"SM\",10"}},
                      // A numeric result ends in "\r" alone; it is the answer, not held back.
                      CutLineCase{"NumericResultsStayAnswers",
                                  {{1, "AT\r0\r"}},
                                  "",
                                  "",
                                  {{1, "ATZ\r0\r"}},
                                  "0\r",
                                  1,
                                  {}}),
    [](const ::testing::TestParamInfo<CutLineCase>& tested) { return tested.param.name; });

TEST_F(AnswerPacedTest, ALineCutAfterThePromptIsNoResultOfTheSend) {
    fake->OnChunks("AT+CMGS=18\r", {{4, "AT+CMGS=18\r\r\n> \r\n^RSSI:1"}});
    Write("AT+CMGS=18\r");
    ASSERT_GE(port.ReadPrompt(10000), 0);
    EXPECT_TRUE(port.HasPrompt());
    EXPECT_EQ(Answer(), "> \r\n");
    fake->OnChunks("0011\x1a", {{1, "0\r\n0011\r\n"}, {900, "\r\n+CMGS: 41\r\n\r\nOK\r\n"}});
    Write("0011\x1a");
    const std::uint64_t start = clock->Now();
    ASSERT_GE(port.Read(10000), 0);
    EXPECT_EQ(port.GetAnswer(), ANSWER_CMGS);
    EXPECT_EQ(clock->Now() - start, 900u);
    EXPECT_EQ(port.TakeUnsolicitedLines(), std::vector<std::string>{"^RSSI:10"});
}

TEST_F(GSMComPortTest, FixedPacingSetsAsideAllTheWaitingInput) {
    fake->DeliverAt(0, "\r\nOK\r\n\r\n^RSSI:1");
    EXPECT_EQ(port.TakeWaitingLines(), "\r\nOK\r\n\r\n^RSSI:1");
}

TEST_F(AnswerPacedTest, NothingUntilTheLimitEndsExactlyThere) {
    fake->Silent("AT\r");
    Write("AT\r");
    EXPECT_EQ(port.Read(3000), -2);
    EXPECT_EQ(clock->Now(), 3000u);
    EXPECT_TRUE(clock->Sleeps().empty());
}

TEST_F(AnswerPacedTest, PatternWithoutAFinalResultIsGivenAtTheLimit) {
    fake->OnChunks("AT+CPIN?\r", {{10, "\r\n+CPIN: SIM PIN\r\n"}});
    Write("AT+CPIN?\r");
    EXPECT_GE(port.Read(3000), 0);
    EXPECT_EQ(port.GetAnswer(), ANSWER_CPIN_SIM_PIN);
    EXPECT_FALSE(port.IsAnswerComplete());
    EXPECT_EQ(clock->Now(), 3000u);
}

TEST_F(AnswerPacedTest, FailingWaitsEndTheReadAtOnce) {
    fake->forcedWait = WaitResult::Failed;
    Write("AT\r");
    EXPECT_EQ(port.Read(3000), -2);
    EXPECT_EQ(clock->Now(), 0u);
    port.Close();
    EXPECT_EQ(port.Read(3000), -2);
    EXPECT_EQ(clock->Now(), 0u);
}

TEST_F(AnswerPacedTest, PromptIsNoAnswerForAnOrdinaryRead) {
    fake->OnChunks("AT+CMGS=18\r", {{4, "AT+CMGS=18\r\r\n> "}});
    Write("AT+CMGS=18\r");
    EXPECT_EQ(port.Read(2000), -2);
    EXPECT_FALSE(port.HasPrompt());
}

}  // namespace
}  // namespace atsms
