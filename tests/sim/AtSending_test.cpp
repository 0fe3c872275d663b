#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

using std::chrono::milliseconds;

class SimAtSendingDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(SimAtSendingDialogue, AnswersAsAModemDoes) {
    RunDialogue(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Commands, SimAtSendingDialogue,
                         ::testing::Values(DialogueCase{
                             "PromptArgumentsOutOfRange",
                             {{"AT+CMGS=0\r", "\r\n+CMS ERROR: 304\r\n"},
                              {"AT+CMGS=200\r", "\r\n+CMS ERROR: 304\r\n"},
                              {"AT+CMGS=19,2\r", "\r\n+CMS ERROR: 304\r\n"},  // a stat is AT+CMGW's
                              {"AT+CMGW=19,4\r", "\r\n+CMS ERROR: 304\r\n"}}}),
                         CaseName<DialogueCase>);

TEST(SimAtSending, SendToOwnNumberLoopsBackAndReportsAfterTheDelay) {
    Modem modem;
    EXPECT_EQ(modem.Say("AT+CMGS=19\r"), "AT+CMGS=19\r\r\n> ");
    EXPECT_EQ(modem.Say(std::string(kToSelfWithReport) + "\x1A"),
              std::string(kToSelfWithReport) + "\r\n+CMGS: 1\r\n\r\nOK\r\n");

    ASSERT_EQ(modem.storage.Used(), 1);
    CSMSPDU deliver = modem.Decode(1);
    EXPECT_EQ(deliver.m_nMessageType, 0);
    EXPECT_EQ(deliver.m_strPhoneNumber, "+491710000001");
    EXPECT_EQ(deliver.m_strText, "hello");
    EXPECT_EQ(deliver.m_strServiceCentreTimestamp, "2025-08-13 12:45:03");
    EXPECT_EQ(deliver.m_strSMSCAddress, "+491710760000");

    ASSERT_TRUE(modem.at.NextEvent().has_value());
    EXPECT_EQ(*modem.at.NextEvent(), milliseconds(3000));
    modem.clock.Advance(milliseconds(2999));
    modem.at.Tick();
    EXPECT_EQ(modem.storage.Used(), 1);
    modem.clock.Advance(milliseconds(1));
    modem.at.Tick();
    ASSERT_EQ(modem.storage.Used(), 2);
    CSMSPDU report = modem.Decode(2);
    EXPECT_EQ(report.m_nMessageType, 2);
    EXPECT_EQ(report.m_nMessageReference, 1);
    EXPECT_EQ(report.m_nStatus, 0);
    EXPECT_EQ(report.m_strPhoneNumber, "+491710000001");
    EXPECT_EQ(report.m_strServiceCentreTimestamp, "2025-08-13 12:45:03");
    EXPECT_EQ(report.m_strDischargeTime, "2025-08-13 12:45:06");
    EXPECT_FALSE(modem.at.NextEvent().has_value());
}

TEST(SimAtSending, SendElsewhereStoresOnlyTheReportWithItsConfiguredStatus) {
    ModemConfig config;
    config.reportDelay = milliseconds(0);
    config.reportStatus = 70;
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Send(kToOtherWithReport, 18), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    ASSERT_EQ(modem.storage.Used(), 1);
    CSMSPDU report = modem.Decode(1);
    EXPECT_EQ(report.m_nMessageType, 2);
    EXPECT_EQ(report.m_strPhoneNumber, "+4912345678");
    EXPECT_EQ(report.m_nStatus, 70);
}

// SMS-SUBMITs to the own number as phones and peer libraries write them; each comes back as
// an SMS-DELIVER with the same coding, class and concatenation header.
struct LoopbackCase {
    const char* name;
    const char* pdu;
    int dcs;
    int messageClass;
    int concatReference;  // -1: no concatenation header
    int concatPart;
    int concatTotal;
    const char* text;
};

void PrintTo(const LoopbackCase& c, std::ostream* os) {
    *os << c.name;
}

class SimAtSendingLoopback : public ::testing::TestWithParam<LoopbackCase> {};

TEST_P(SimAtSendingLoopback, ComesBackWithItsCodingAndHeader) {
    const LoopbackCase& c = GetParam();
    Modem modem;
    modem.Say("ATE0\r");
    const std::string pdu = c.pdu;
    const int length = static_cast<int>(pdu.size() / 2) - 1;  // after the empty "00" SMSC
    ASSERT_EQ(modem.Send(pdu, length), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    ASSERT_EQ(modem.storage.Used(), 1);
    const CSMSPDU deliver = modem.Decode(1);
    EXPECT_EQ(deliver.m_nMessageType, 0);
    EXPECT_EQ(deliver.m_strPhoneNumber, "+491710000001");
    EXPECT_EQ(deliver.m_nDataCodingScheme, c.dcs);
    EXPECT_EQ(deliver.m_nMessageClass, c.messageClass);
    EXPECT_EQ(deliver.m_nConcatReference, c.concatReference);
    EXPECT_EQ(deliver.m_nConcatPart, c.concatPart);
    EXPECT_EQ(deliver.m_nConcatTotal, c.concatTotal);
    EXPECT_EQ(deliver.m_strTextUTF8, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Submits, SimAtSendingLoopback,
    ::testing::Values(
        LoopbackCase{"Ucs2FirstPart", "0071000C919471010000100008A70A050003A20201041F0440", 8, -1,
                     0xA2, 1, 2, "Пр"},
        LoopbackCase{"Ucs2SurrogatePair", "0071000C919471010000100008A70C050003A202020438D83DDE00",
                     8, -1, 0xA2, 2, 2, "и😀"},
        LoopbackCase{"Gsm7ExtensionAfterHeader", "0051000C919471010000100000A70A050003330201C29B32",
                     0, -1, 0x33, 1, 2, "a€"},
        LoopbackCase{"Gsm7ExtensionFirst", "0051000C919471010000100000A70B050003330202363CF118", 0,
                     -1, 0x33, 2, 2, "[bc"},
        LoopbackCase{"SixteenBitReference", "0051000C919471010000100008A70B06080412340301041F0440",
                     8, -1, 0x1234, 1, 3, "Пр"},
        LoopbackCase{"NoValidityPeriod", "0001000C91947101000010000005E8329BFD06", 0, -1, -1, -1,
                     -1, "hello"},
        LoopbackCase{"EnhancedValidityPeriod",
                     "0009000C9194710100001000004200000000000005E8329BFD06", 0, -1, -1, -1, -1,
                     "hello"},
        LoopbackCase{"AbsoluteValidityPeriod",
                     "0019000C9194710100001000005280312154308005E8329BFD06", 0, -1, -1, -1, -1,
                     "hello"},
        LoopbackCase{"FlashMessage", "0011000C919471010000100010FF05E8329BFD06", 0x10, 0, -1, -1,
                     -1, "hello"}),
    CaseName<LoopbackCase>);

TEST(SimAtSending, EachPartGetsItsOwnReferenceAndStatusReport) {
    ModemConfig config;
    config.reportDelay = milliseconds(0);
    config.firstReference = 40;
    Modem modem(config, 10);
    modem.Say("ATE0\r");
    const char* parts[] = {"0071000C919471010000100008A70A050003A20201041F0440",
                           "0071000C919471010000100008A70C050003A202020438D83DDE00"};
    EXPECT_EQ(modem.Send(parts[0], 24), "\r\n+CMGS: 40\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Send(parts[1], 26), "\r\n+CMGS: 41\r\n\r\nOK\r\n");
    ASSERT_EQ(modem.storage.Used(), 4);
    std::string joined;
    std::vector<int> reported;
    for (int index = 1; index <= 4; ++index) {
        const CSMSPDU m = modem.Decode(index);
        if (m.m_nMessageType == 2) {
            reported.push_back(m.m_nMessageReference);
            EXPECT_EQ(m.m_strPhoneNumber, "+491710000001");
        } else {
            EXPECT_EQ(m.m_nConcatPart, static_cast<int>(joined.empty() ? 1 : 2));
            joined += m.m_strTextUTF8;
        }
    }
    EXPECT_EQ(reported, (std::vector<int>{40, 41}));
    EXPECT_EQ(joined, "При😀");
}

TEST(SimAtSending, OwnNumberMatchesWithAndWithoutPlus) {
    ModemConfig config;
    config.ownNumber = "491710000001";
    Modem modem(config);
    modem.Say("ATE0\r");
    modem.Send(kToSelf, 19);
    ASSERT_EQ(modem.storage.Used(), 1);
    // A national own number gives a national sender.
    EXPECT_EQ(modem.Decode(1).m_strPhoneNumber, "491710000001");
}

TEST(SimAtSending, ReferenceCountsUpModulo256) {
    ModemConfig config;
    config.firstReference = 255;
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 255\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.NextReference(), 1);
}

TEST(SimAtSending, MalformedPdusAreRefusedWithoutUsingAReference) {
    Modem modem;
    modem.Say("ATE0\r");
    const std::string refused = "\r\n+CMS ERROR: 304\r\n";
    EXPECT_EQ(modem.Send(kToSelf, 18), refused);                      // n one short
    EXPECT_EQ(modem.Send(std::string(kToSelf) + "00", 19), refused);  // one octet too many
    EXPECT_EQ(modem.Send("0011000C91947101000010000GFF05E8329BFD06", 19), refused);  // not hex
    EXPECT_EQ(modem.Send("0004000C919471010000100000FF05E8329BFD06", 19), refused);  // a DELIVER
    EXPECT_EQ(modem.Send("0011000C919471010000100000FF06E8329BFD06", 19), refused);  // UDL > UD
    EXPECT_EQ(modem.storage.Used(), 0);
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
}

TEST(SimAtSending, FailsTheConfiguredSend) {
    ModemConfig config;
    config.failSends = {{2, 38}};
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMS ERROR: 38\r\n");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 2\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.storage.Used(), 2);  // the failed one went nowhere
}

TEST(SimAtSending, WriteToFullStorageIsRefused) {
    Modem modem(ModemConfig{}, 1);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CMGW=19\r"), "\r\n> ");
    EXPECT_EQ(modem.Say(std::string(kToSelf) + "\x1A"), "\r\n+CMGW: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGW=19\r"), "\r\n> ");
    EXPECT_EQ(modem.Say(std::string(kToSelf) + "\x1A"), "\r\n+CMS ERROR: 322\r\n");
    // The stored outgoing message can be sent from storage.
    EXPECT_EQ(modem.Say("AT+CMSS=1,\"+4912345678\",145\r"), "\r\n+CMSS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.storage.Find(1)->stat, STAT_STO_SENT);
}

}  // namespace
}  // namespace atsms::sim::test
