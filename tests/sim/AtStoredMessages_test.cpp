#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

class SimAtStoredMessagesDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(SimAtStoredMessagesDialogue, AnswersAsAModemDoes) {
    RunDialogue(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Commands, SimAtStoredMessagesDialogue,
                         ::testing::Values(DialogueCase{
                             "EmptyStorage",
                             {{"AT+CMGL=4\r", kOk},
                              {"AT+CMGR=1\r", "\r\n+CMS ERROR: 321\r\n"},
                              {"AT+CMGR=99\r", "\r\n+CMS ERROR: 321\r\n"},
                              {"AT+CMGD=1\r", "\r\n+CMS ERROR: 321\r\n"},
                              {"AT+CMGL=5\r", "\r\n+CMS ERROR: 304\r\n"}}}),
                         CaseName<DialogueCase>);

TEST(SimAtStoredMessages, ListsAndReadsInPduFormAndMarksMessagesRead) {
    Modem modem;
    modem.Say("ATE0\r");
    const std::string first = "00040C9194710100001000005280312154308005E8329BFD06";
    const std::string second = "0006010C91947101000010528031215430805280312164408000";
    modem.at.Incoming(first);
    modem.at.Incoming(second);
    EXPECT_EQ(modem.Say("AT+CMGL=4\r"), "\r\n+CMGL: 1,0,,24\r\n" + first +
                                            "\r\n+CMGL: 2,0,,25\r\n" + second + "\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGL=0\r"), kOk);  // listing marked them read
    EXPECT_EQ(modem.Say("AT+CMGR=2\r"), "\r\n+CMGR: 1,,25\r\n" + second + "\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGD=1\r"), kOk);
    EXPECT_EQ(modem.Say("AT+CMGL=1\r"), "\r\n+CMGL: 2,1,,25\r\n" + second + "\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGD=0,4\r"), kOk);
    EXPECT_EQ(modem.storage.Used(), 0);
}

}  // namespace
}  // namespace atsms::sim::test
