// The USSD dialogue on the virtual clock and the fake modem: the "+CUSD:" line before, inside
// and after the OK (both pacings), cut in two, with a notification beside it; no answer;
// "+CUSD: 4"; a menu of two replies; cancel; codes and replies refused before anything is
// written; the TE set UCS2.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "support/MessageScripts.h"
#include "support/ModemHarness.h"

namespace {

using atsms::test::Chunk;
using atsms::test::Dialogue;
using atsms::test::ModemHarness;
using atsms::test::Preparation;
using atsms::test::Script;

const std::string kSend = "AT+CUSD=1,\"*100#\",15\r";
const std::string kBalance = "\r\n+CUSD: 0,\"Your balance is 5.00 EUR\",15\r\n";

class UssdTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { Start(h); }
    void Start(ModemHarness& m) {
        ASSERT_TRUE(m.Connect());
        m.modem.SetServiceCenterAddress(atsms::test::kServiceCentre.c_str());
        m.modem.SetPacing(GetParam());
    }
    // The preparation and the TE set's query.
    static void Prepare(ModemHarness& m, const std::string& charset = "GSM") {
        Script(*m.fake, Preparation() +
                            Dialogue{{"AT+CSCS?\r", "+CSCS: \"" + charset + "\"\r\n\r\nOK\r\n"}});
    }
    void Prepare(const std::string& charset = "GSM") { Prepare(h, charset); }
    static void ExpectAnswer(const ModemHarness& m, const std::string& text, int status, int dcs) {
        EXPECT_EQ(m.modem.GetUSSDText(), text);
        EXPECT_EQ(m.modem.GetUSSDStatus(), status);
        EXPECT_EQ(m.modem.GetUSSDDataCodingScheme(), dcs);
    }
    void ExpectAnswer(const std::string& text, int status, int dcs) {
        ExpectAnswer(h, text, status, dcs);
    }
    ModemHarness h;
};

TEST_P(UssdTest, TheAnswerLineWhereverItComes) {
    const struct {
        const char* name;
        std::vector<Chunk> chunks;
    } cases[] = {
        {"before the OK", {{0, kSend + kBalance + "\r\nOK\r\n"}}},
        {"after the OK, later", {{0, kSend + "\r\nOK\r\n"}, {4000, kBalance}}},
        {"after the OK, at once", {{0, kSend + "\r\nOK\r\n" + kBalance}}},
        {"cut in two after the OK",
         {{0, kSend + "\r\nOK\r\n"},
          {2000, "\r\n+CUSD: 0,\"Your bal"},
          {2500, "ance is 5.00 EUR\",15\r\n"}}},
        {"cut before its scheme",
         {{0, kSend + "\r\nOK\r\n"},
          {2000, "\r\n+CUSD: 0,\"Your balance is 5.00 EUR\""},
          {2500, ",15\r\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness m;
        Start(m);
        Prepare(m);
        m.fake->OnChunks(kSend, c.chunks);
        EXPECT_TRUE(m.modem.DoSendUSSD("*100#")) << m.modem.GetLastError();
        ExpectAnswer(m, "Your balance is 5.00 EUR", atsms::USSD_DONE, 15);
        EXPECT_EQ(m.fake->PendingExpectations(), 0u);
        EXPECT_TRUE(m.fake->Unexpected().empty());
    }
}

TEST_P(UssdTest, PackedSeptetsUnquotedAndQuoted) {
    for (const char* line : {"+CUSD: 0,D9775D0E1287D961F7B80C4ACF4135170C062A56A5,15",
                             "+CUSD: 0,\"D9775D0E1287D961F7B80C4ACF4135170C062A56A5\",15"}) {
        SCOPED_TRACE(line);
        ModemHarness m;
        Start(m);
        Prepare(m);
        m.fake->OnChunks(kSend,
                         {{0, kSend + "\r\nOK\r\n"}, {3000, std::string("\r\n") + line + "\r\n"}});
        EXPECT_TRUE(m.modem.DoSendUSSD("*100#"));
        ExpectAnswer(m, "Your balance is 5.00 EUR", atsms::USSD_DONE, 15);
    }
}

TEST_P(UssdTest, NoAnswerWithinTheLimit) {
    h.modem.SetNetworkTimeout(30000);
    h.modem.SetReadTimeout(8000);
    Prepare();
    h.fake->Echo(kSend, "OK\r\n");
    const std::uint64_t before = h.clock->Now();
    EXPECT_FALSE(h.modem.DoSendUSSD("*100#"));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_USSD_NO_ANSWER);
    ExpectAnswer("", -1, -1);
    const std::uint64_t limit = GetParam() == atsms::PACING_ANSWER ? 30000 : 8000;
    EXPECT_GE(h.clock->Now() - before, limit);
    EXPECT_LT(h.clock->Now() - before, limit + 3500);
}

TEST_P(UssdTest, NotSupportedAndNetworkTimeOut) {
    const struct {
        const char* line;
        int status;
        std::uint32_t error;
    } cases[] = {
        {"+CUSD: 4", atsms::USSD_NOT_SUPPORTED, atsms::ERR_USSD_NOT_SUPPORTED},
        {"+CUSD: 5", atsms::USSD_TIMED_OUT, atsms::ERR_USSD_NO_ANSWER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ModemHarness m;
        Start(m);
        Prepare(m);
        m.fake->OnChunks(
            kSend, {{0, kSend + "\r\nOK\r\n"}, {1500, std::string("\r\n") + c.line + "\r\n"}});
        EXPECT_FALSE(m.modem.DoSendUSSD("*100#"));
        EXPECT_EQ(m.modem.GetLastError(), c.error);
        ExpectAnswer(m, "", c.status, -1);
    }
}

TEST_P(UssdTest, AMenuOfTwoReplies) {
    Prepare();
    h.fake->OnChunks(kSend, {{0, kSend + "\r\nOK\r\n"},
                             {2000, "\r\n+CUSD: 1,\"Menu\r\n1 Balance\r\n2 Top up\",15\r\n"}});
    const std::string first = "AT+CUSD=1,\"2\",15\r";
    h.fake->OnChunks(first, {{0, first + "\r\nOK\r\n"},
                             {1500, "\r\n+CUSD: 1,\"Amount?\r\n1 10 EUR\r\n2 20 EUR\",15\r\n"}});
    const std::string second = "AT+CUSD=1,\"1\",15\r";
    h.fake->OnChunks(second,
                     {{0, second + "\r\nOK\r\n"}, {1500, "\r\n+CUSD: 2,\"Done: +10 EUR\",15\r\n"}});
    ASSERT_TRUE(h.modem.DoSendUSSD("*100#"));
    ExpectAnswer("Menu\r\n1 Balance\r\n2 Top up", atsms::USSD_REPLY_WANTED, 15);
    ASSERT_TRUE(h.modem.DoReplyUSSD("2"));
    ExpectAnswer("Amount?\r\n1 10 EUR\r\n2 20 EUR", atsms::USSD_REPLY_WANTED, 15);
    ASSERT_TRUE(h.modem.DoReplyUSSD("1"));
    ExpectAnswer("Done: +10 EUR", atsms::USSD_ENDED, 15);
    // The session is over: a further reply is refused with nothing written.
    h.fake->ClearObservations();
    EXPECT_FALSE(h.modem.DoReplyUSSD("1"));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(h.fake->Writes().empty());
}

TEST_P(UssdTest, CancelEndsTheSession) {
    Prepare();
    h.fake->OnChunks(kSend, {{0, kSend + "\r\nOK\r\n"}, {1000, "\r\n+CUSD: 1,\"Menu\",15\r\n"}});
    h.fake->Echo("AT+CUSD=2\r", "OK\r\n");
    ASSERT_TRUE(h.modem.DoSendUSSD("*100#"));
    ASSERT_TRUE(h.modem.DoCancelUSSD());
    ExpectAnswer("", -1, -1);
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
    EXPECT_FALSE(h.modem.DoReplyUSSD("1"));
}

TEST_P(UssdTest, RefusedBeforeAnythingIsWritten) {
    for (const char* code : {"", "*100#\";ATD123;", "*100#\r", "ATH"}) {
        EXPECT_FALSE(h.modem.DoSendUSSD(code)) << code;
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT);
    }
    EXPECT_FALSE(h.modem.DoSendUSSD(nullptr));
    EXPECT_FALSE(h.modem.DoReplyUSSD("1"));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT);
    EXPECT_FALSE(h.modem.DoReplyUSSD("\xC3"));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_UTF8);
    EXPECT_TRUE(h.fake->Writes().empty());
}

TEST_P(UssdTest, TheModemRefusesTheCommand) {
    Prepare();
    h.fake->Echo(kSend, "+CME ERROR: 3\r\n");
    EXPECT_FALSE(h.modem.DoSendUSSD("*100#"));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_CME_BASE + 3);
}

TEST_P(UssdTest, UCS2SetWritesTheCodeAndReadsTheAnswerInUCS2) {
    Prepare("UCS2");
    const std::string send = "AT+CUSD=1,\"002A0031003000300023\",15\r";
    h.fake->OnChunks(send, {{0, send + "\r\nOK\r\n"},
                            {1000, "\r\n+CUSD: 1,\"04110430043B0430043D0441\",15\r\n"}});
    const std::string reply = "AT+CUSD=1,\"0031\",15\r";
    h.fake->OnChunks(reply, {{0, reply + "\r\nOK\r\n"}, {1000, "\r\n+CUSD: 0,\"0031\",72\r\n"}});
    ASSERT_TRUE(h.modem.DoSendUSSD("*100#"));
    ExpectAnswer(u8"\u0411\u0430\u043B\u0430\u043D\u0441", atsms::USSD_REPLY_WANTED, 15);
    ASSERT_TRUE(h.modem.DoReplyUSSD("1"));
    ExpectAnswer("1", atsms::USSD_DONE, 72);
}

TEST_P(UssdTest, AnOldAnswerAndANotificationAreNotThisAnswer) {
    Prepare();
    // An answer that came after an earlier wait gave up waits in the input.
    h.fake->DeliverAt(h.clock->Now(), "\r\n+CUSD: 0,\"old\",15\r\n");
    h.fake->OnChunks(kSend, {{0, kSend + "\r\nOK\r\n"},
                             {1000, "\r\n+CMTI: \"SM\",3\r\n"},
                             {2000, "\r\n+CUSD: 0,\"new\",15\r\n"}});
    ASSERT_TRUE(h.modem.DoSendUSSD("*100#"));
    ExpectAnswer("new", atsms::USSD_DONE, 15);
    bool notified = false;
    for (const std::string& line : h.modem.TakeUnsolicitedLines()) {
        EXPECT_EQ(line.find("+CUSD"), std::string::npos) << line;
        notified = notified || line == "+CMTI: \"SM\",3";
    }
    EXPECT_TRUE(notified);
}

INSTANTIATE_TEST_SUITE_P(Pacings, UssdTest,
                         ::testing::Values(atsms::PACING_ANSWER, atsms::PACING_FIXED),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param == atsms::PACING_ANSWER ? "AnswerPaced" : "Fixed";
                         });

}  // namespace
