#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <string>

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
                         DialogueName);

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
