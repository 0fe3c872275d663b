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

TEST(SimAtStoredMessages, ListReadAndDeleteActOnTheStorageChosenForReading) {
    Modem modem;
    modem.Say("ATE0\r");
    const std::string deliver = "00040C9194710100001000005280312154308005E8329BFD06";
    const std::string report = "0006070C919421436587F8528031215430805280312154308000";
    modem.at.Incoming(deliver, STAT_REC_UNREAD, MEM_SM);
    modem.at.Incoming(report, STAT_REC_UNREAD, MEM_SR);
    modem.at.Incoming(kToSelf, STAT_STO_SENT, MEM_ME);
    modem.at.Incoming(kToOtherWithReport, STAT_STO_UNSENT, MEM_ME);

    EXPECT_EQ(modem.Say("AT+CPMS=\"SR\"\r"), "\r\n+CPMS: 1,20,1,5,1,5\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGL=4\r"), "\r\n+CMGL: 1,0,,25\r\n" + report + "\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGR=1\r"), "\r\n+CMGR: 1,,25\r\n" + report + "\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGD=1\r"), kOk);
    EXPECT_EQ(modem.at.Memory(MEM_SR).Used(), 0);
    EXPECT_EQ(modem.at.Memory(MEM_SM).Used(), 1);  // untouched

    // The stored outgoing messages keep their statuses; listing marks nothing of them.
    EXPECT_EQ(modem.Say("AT+CPMS=\"ME\"\r"), "\r\n+CPMS: 2,30,1,5,1,5\r\n\r\nOK\r\n");
    const std::string listing = "\r\n+CMGL: 1,3,,19\r\n" + std::string(kToSelf) +
                                "\r\n+CMGL: 2,2,,18\r\n" + kToOtherWithReport + "\r\n\r\nOK\r\n";
    EXPECT_EQ(modem.Say("AT+CMGL=4\r"), listing);
    EXPECT_EQ(modem.Say("AT+CMGL=4\r"), listing);
    EXPECT_EQ(modem.Say("AT+CMGL=2\r"),
              "\r\n+CMGL: 2,2,,18\r\n" + std::string(kToOtherWithReport) + "\r\n\r\nOK\r\n");
}

TEST(SimAtStoredMessages, WriteAndSendFromTheStorageChosenForWriting) {
    Modem modem;
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CPMS=\"SM\",\"ME\"\r"), "\r\n+CPMS: 0,5,0,30,0,5\r\n\r\nOK\r\n");
    modem.Say("AT+CMGW=19\r");
    EXPECT_EQ(modem.Say(std::string(kToSelf) + "\x1A"), "\r\n+CMGW: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.Memory(MEM_ME).Used(), 1);
    EXPECT_EQ(modem.storage.Used(), 0);
    EXPECT_EQ(modem.Say("AT+CMSS=1\r"), "\r\n+CMSS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.Memory(MEM_ME).Find(1)->stat, STAT_STO_SENT);
    EXPECT_EQ(modem.storage.Used(), 1);  // the loopback arrives where messages are received
    EXPECT_EQ(modem.Say("AT+CMGR=1\r").substr(0, 16), "\r\n+CMGR: 0,,24\r\n");  // reads "SM"
}

TEST(SimAtStoredMessages, MtIsTheSimAndThePhoneTogether) {
    Modem modem(ModemConfig{}, 1);  // one slot on the SIM
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CPMS=\"MT\",\"MT\",\"MT\";+CNMI=2,1,0,0,0\r"),
              "\r\n+CPMS: 0,31,0,31,0,31\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.IncomingText("+4930123", "one"), "\r\n+CMTI: \"SM\",1\r\n");
    // The SIM is full: the next goes to the phone, indicated by its own storage and index.
    EXPECT_EQ(modem.at.IncomingText("+4930123", "two"), "\r\n+CMTI: \"ME\",1\r\n");
    const std::string listing = modem.Say("AT+CMGL=4\r");
    EXPECT_NE(listing.find("+CMGL: 1,0,,"), std::string::npos) << listing;
    EXPECT_NE(listing.find("+CMGL: 2,0,,"), std::string::npos) << listing;  // ME 1
    EXPECT_EQ(modem.Say("AT+CMGD=2\r"), kOk);
    EXPECT_EQ(modem.at.Memory(MEM_ME).Used(), 0);
    EXPECT_EQ(modem.storage.Used(), 1);
}

}  // namespace
}  // namespace atsms::sim::test
