#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeClock.h"
#include "pdu/SMSPDU.h"

namespace atsms::sim {
namespace {

using std::chrono::milliseconds;

// "hello" to +491710000001 (the default own number), with and without a status report.
const char kToSelfWithReport[] = "0031000C919471010000100000FF05E8329BFD06";
const char kToSelf[] = "0011000C919471010000100000FF05E8329BFD06";
// "hello" to +4912345678 with a status report.
const char kToOtherWithReport[] = "0031000A9194214365870000FF05E8329BFD06";

struct Modem {
    explicit Modem(ModemConfig config = {}, int capacity = 5, const Overrides* overrides = nullptr)
        : storage(capacity), at(config, storage, clock, overrides) {}

    std::string Say(const std::string& bytes) { return at.Receive(bytes); }
    // Sends one PDU the way the library does: command, then the PDU ended by Ctrl-Z.
    std::string Send(const std::string& pdu, int length) {
        std::string prompt = Say("AT+CMGS=" + std::to_string(length) + "\r");
        EXPECT_EQ(prompt, "\r\n> ");
        return Say(pdu + "\x1A");
    }
    CSMSPDU Decode(int index) const {
        CSMSPDU pdu;
        const StoredMessage* m = storage.Find(index);
        EXPECT_NE(m, nullptr) << "slot " << index;
        if (m != nullptr) {
            pdu.m_strPDU = m->pdu;
            pdu.Decode();
        }
        return pdu;
    }

    test::FakeClock clock;
    Storage storage;
    AtInterpreter at;
};

struct Step {
    std::string in;
    std::string out;
};
struct DialogueCase {
    const char* name;
    std::vector<Step> steps;  // run on a fresh modem with echo switched off first
};

void PrintTo(const DialogueCase& c, std::ostream* os) {
    *os << c.name;
}

class SimDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(SimDialogue, AnswersAsAModemDoes) {
    Modem modem;
    modem.Say("ATE0\r");
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(modem.Say(step.in), step.out) << "after " << step.in;
    }
}

const char kOk[] = "\r\nOK\r\n";
const char kError[] = "\r\nERROR\r\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, SimDialogue,
    ::testing::Values(
        DialogueCase{"Attention", {{"AT\r", kOk}, {"at\r", kOk}}},
        DialogueCase{"UnknownCommand", {{"AT+FOO\r", kError}, {"AT+CGMI?\r", kError}}},
        DialogueCase{"LineWithoutPrefixIgnored", {{"hello\r", ""}}},
        DialogueCase{"LineFeedAfterCarriageReturnIgnored", {{"AT\r\n", kOk}, {"AT\r", kOk}}},
        DialogueCase{"BackspaceEdits", {{"AT+CGMX\bI\r", "\r\natsms\r\n\r\nOK\r\n"}}},
        DialogueCase{
            "Concatenated",
            {{"ATE0V1+CMEE=1;+CMGF=0\r", kOk}, {"AT+CMEE?\r", "\r\n+CMEE: 1\r\n\r\nOK\r\n"}}},
        DialogueCase{
            "ErrorStopsTheLine",
            {{"AT+CMEE=1;+FOO;+CMEE=2\r", kError}, {"AT+CMEE?\r", "\r\n+CMEE: 1\r\n\r\nOK\r\n"}}},
        DialogueCase{"NumericResults",
                     {{"ATV0\r", "0\r"},
                      {"AT+FOO\r", "4\r"},
                      {"AT+CGMI\r", "atsms\r\n0\r"},
                      {"ATV1\r", kOk}}},
        DialogueCase{"QuietSuppressesResults",
                     {{"ATQ1\r", ""}, {"AT+CGMM\r", "\r\natsms-sim\r\n"}}},
        DialogueCase{
            "Identity",
            {{"AT+CGMI\r", "\r\natsms\r\n\r\nOK\r\n"},
             {"AT+CGMM\r", "\r\natsms-sim\r\n\r\nOK\r\n"},
             {"AT+CGMR\r", "\r\natsms-sim 0.1.0\r\n\r\nOK\r\n"},
             {"AT+CGSN\r", "\r\n356938035643809\r\n\r\nOK\r\n"},
             {"AT+CIMI\r", "\r\n262011234567890\r\n\r\nOK\r\n"},
             {"ATI\r", "\r\natsms\r\natsms-sim\r\nRevision: atsms-sim 0.1.0\r\n\r\nOK\r\n"}}},
        DialogueCase{"SignalAndStorage",
                     {{"AT+CSQ\r", "\r\n+CSQ: 20,99\r\n\r\nOK\r\n"},
                      {"AT+CPMS?\r", "\r\n+CPMS: \"SM\",0,5,\"SM\",0,5,\"SM\",0,5\r\n\r\nOK\r\n"},
                      {"AT+CPMS=\"SM\",\"SM\"\r", "\r\n+CPMS: 0,5,0,5,0,5\r\n\r\nOK\r\n"},
                      {"AT+CPMS=\"ME\"\r", "\r\n+CMS ERROR: 302\r\n"}}},
        DialogueCase{"MessageFormat",
                     {{"AT+CMGF=0\r", kOk},
                      {"AT+CMGF=1\r", "\r\n+CMS ERROR: 303\r\n"},
                      {"AT+CMGF?\r", "\r\n+CMGF: 0\r\n\r\nOK\r\n"},
                      {"AT+CMGF=?\r", "\r\n+CMGF: (0)\r\n\r\nOK\r\n"}}},
        DialogueCase{"ServiceCentre",
                     {{"AT+CSCA?\r", "\r\n+CSCA: \"+491710760000\",145\r\n\r\nOK\r\n"},
                      {"AT+CSCA=+4917000\r", kOk},
                      {"AT+CSCA?\r", "\r\n+CSCA: \"+4917000\",145\r\n\r\nOK\r\n"},
                      {"AT+CSCA=\"0171222\",129\r", kOk},
                      {"AT+CSCA?\r", "\r\n+CSCA: \"0171222\",129\r\n\r\nOK\r\n"},
                      {"AT+CSCA=12a\r", "\r\n+CMS ERROR: 304\r\n"}}},
        DialogueCase{"Operator",
                     {{"AT+CMEE=1\r", kOk},
                      {"AT+COPS?\r", "\r\n+COPS: 0,0,\"atsms sim network\"\r\n\r\nOK\r\n"},
                      {"AT+COPS=0,2\r", kOk},
                      {"AT+COPS?\r", "\r\n+COPS: 0,2,\"26201\"\r\n\r\nOK\r\n"},
                      {"AT+COPS=1,2,\"99999\"\r", "\r\n+CME ERROR: 30\r\n"},
                      {"AT+COPS=2\r", kOk},
                      {"AT+COPS?\r", "\r\n+COPS: 2\r\n\r\nOK\r\n"},
                      {"AT+CREG?\r", "\r\n+CREG: 0,0\r\n\r\nOK\r\n"}}},
        DialogueCase{"ErrorFormsFollowCmee",
                     {{"AT+CPIN=1234\r", kError},
                      {"AT+CMEE=1\r", kOk},
                      {"AT+CPIN=1234\r", "\r\n+CME ERROR: 3\r\n"},
                      {"AT+CMEE=2\r", kOk},
                      {"AT+CPIN=1234\r", "\r\n+CME ERROR: operation not allowed\r\n"},
                      {"AT+CMEE=3\r", kError}}},
        DialogueCase{"EmptyStorage",
                     {{"AT+CMGL=4\r", kOk},
                      {"AT+CMGR=1\r", "\r\n+CMS ERROR: 321\r\n"},
                      {"AT+CMGR=99\r", "\r\n+CMS ERROR: 321\r\n"},
                      {"AT+CMGD=1\r", "\r\n+CMS ERROR: 321\r\n"},
                      {"AT+CMGL=5\r", "\r\n+CMS ERROR: 304\r\n"}}},
        DialogueCase{"PromptCancelledByEscape",
                     {{"AT+CMGS=19\r", "\r\n> "}, {"0031\x1B", kOk}, {"AT\r", kOk}}},
        DialogueCase{"PromptArgumentsOutOfRange",
                     {{"AT+CMGS=0\r", "\r\n+CMS ERROR: 304\r\n"},
                      {"AT+CMGS=200\r", "\r\n+CMS ERROR: 304\r\n"},
                      {"AT+CMGS=19,2\r", "\r\n+CMS ERROR: 304\r\n"},  // a stat is AT+CMGW's
                      {"AT+CMGW=19,4\r", "\r\n+CMS ERROR: 304\r\n"}}},
        DialogueCase{"Registers",
                     {{"ATS3?\r", "\r\n013\r\n\r\nOK\r\n"},
                      {"ATS7=30\r", kOk},
                      {"ATS7?\r", "\r\n030\r\n\r\nOK\r\n"}}},
        DialogueCase{"NoCalls", {{"ATD+4912345;\r", "\r\nNO CARRIER\r\n"}, {"ATH\r", kOk}}}),
    [](const ::testing::TestParamInfo<DialogueCase>& info) {
        return std::string(info.param.name);
    });

TEST(SimAtInterpreter, EchoesByDefaultAndAtzRestoresTheStoredProfile) {
    Modem modem;
    EXPECT_EQ(modem.Say("AT\r"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(modem.Say("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT\r"), "\r\nOK\r\n");
    EXPECT_EQ(modem.Say("ATZ\r"), "\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT\r"), "AT\r\r\nOK\r\n");  // the factory profile has echo on
    modem.Say("ATE0V0&W\r");
    modem.Say("ATE1V1\r");
    EXPECT_EQ(modem.Say("ATZ\r"), "ATZ\r0\r");  // the echo came before the reset
    EXPECT_EQ(modem.Say("AT\r"), "0\r");
}

TEST(SimAtInterpreter, SendToOwnNumberLoopsBackAndReportsAfterTheDelay) {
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

TEST(SimAtInterpreter, SendElsewhereStoresOnlyTheReportWithItsConfiguredStatus) {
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

TEST(SimAtInterpreter, OwnNumberMatchesWithAndWithoutPlus) {
    ModemConfig config;
    config.ownNumber = "491710000001";
    Modem modem(config);
    modem.Say("ATE0\r");
    modem.Send(kToSelf, 19);
    ASSERT_EQ(modem.storage.Used(), 1);
    // A national own number gives a national sender.
    EXPECT_EQ(modem.Decode(1).m_strPhoneNumber, "491710000001");
}

TEST(SimAtInterpreter, ReferenceCountsUpModulo256) {
    ModemConfig config;
    config.firstReference = 255;
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 255\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.NextReference(), 1);
}

TEST(SimAtInterpreter, MalformedPdusAreRefusedWithoutUsingAReference) {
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

TEST(SimAtInterpreter, FailsTheConfiguredSend) {
    ModemConfig config;
    config.failSends = {{2, 38}};
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMS ERROR: 38\r\n");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 2\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.storage.Used(), 2);  // the failed one went nowhere
}

TEST(SimAtInterpreter, WrongPinsLeadToThePukWhichSetsANewPin) {
    ModemConfig config;
    config.simState = SimState::SimPin;
    config.codes.pin = "1111";
    Modem modem(config);
    modem.Say("ATE0\r");
    modem.Say("AT+CMEE=1\r");
    EXPECT_EQ(modem.Say("AT+CPIN?\r"), "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGL=4\r"), "\r\n+CMS ERROR: 311\r\n");
    EXPECT_EQ(modem.Say("AT+CIMI\r"), "\r\n+CME ERROR: 11\r\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(modem.Say("AT+CPIN=0000\r"), "\r\n+CME ERROR: 16\r\n");
    }
    EXPECT_EQ(modem.Say("AT+CPIN?\r"), "\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CPIN=1111\r"), "\r\n+CME ERROR: 50\r\n");  // the PUK wants a new PIN
    EXPECT_EQ(modem.Say("AT+CPIN=12345678,2222\r"), kOk);
    EXPECT_EQ(modem.Say("AT+CPIN?\r"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.Sim().Codes().pin, "2222");
}

TEST(SimAtInterpreter, ListsAndReadsInPduFormAndMarksMessagesRead) {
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

TEST(SimAtInterpreter, WriteToFullStorageIsRefused) {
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

TEST(SimAtInterpreter, MessagesForAFullStorageWaitForRoom) {
    ModemConfig config;
    config.reportDelay = milliseconds(0);
    Modem modem(config, 1);
    modem.Say("ATE0\r");
    modem.Send(kToSelfWithReport, 19);
    EXPECT_EQ(modem.storage.Used(), 1);  // the message; its report waits
    modem.Say("AT+CMGD=1\r");
    modem.clock.Advance(milliseconds(1000));
    modem.at.Tick();
    ASSERT_EQ(modem.storage.Used(), 1);
    EXPECT_EQ(modem.Decode(1).m_nMessageType, 2);
}

TEST(SimAtInterpreter, IndicatesNewMessagesWhenCnmiAsks) {
    ModemConfig config;
    config.reportDelay = milliseconds(10);
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CNMI=2,1,0,2,0\r"), kOk);
    EXPECT_EQ(modem.Send(kToSelfWithReport, 19),
              "\r\n+CMGS: 1\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",1\r\n");
    modem.clock.Advance(milliseconds(10));
    EXPECT_EQ(modem.at.Tick(), "\r\n+CDSI: \"SM\",2\r\n");
    EXPECT_EQ(modem.at.IncomingText("+4930123", "hi"), "\r\n+CMTI: \"SM\",3\r\n");
}

TEST(SimAtInterpreter, StoresThePartsOfALongMessageEachIndicated) {
    Modem modem;
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CNMI=2,1,0,0,0\r"), kOk);
    TextRequest request;
    request.originator = "MyBank";
    request.text = "Привет, мир! 😀";
    request.concatenated = true;
    request.partSize = 8;
    request.parts = {1, 2};
    EXPECT_EQ(modem.at.IncomingTextRequest(request),
              "\r\n+CMTI: \"SM\",1\r\n\r\n+CMTI: \"SM\",2\r\n");
    ASSERT_EQ(modem.storage.Used(), 2);
    const CSMSPDU second = modem.Decode(2);
    EXPECT_EQ(second.m_strSMSCAddress, modem.at.ServiceCentre());
    EXPECT_EQ(second.m_strSenderUTF8, "MyBank");
    EXPECT_EQ(second.m_nConcatPart, 2);
    EXPECT_EQ(second.m_nConcatTotal, 2);
    EXPECT_EQ(modem.Decode(1).m_strTextUTF8 + second.m_strTextUTF8, request.text);
}

TEST(SimAtInterpreter, HangupDropsAHalfTypedLineAndAnOpenPrompt) {
    Modem modem;
    modem.Say("ATE0\r");
    modem.Say("AT+CMGS=19\r");
    modem.at.Hangup();
    EXPECT_FALSE(modem.at.InPduPrompt());
    modem.Say("AT+CG");
    modem.at.Hangup();
    EXPECT_EQ(modem.Say("AT\r"), kOk);
}

TEST(SimAtInterpreter, OverridesAnswerFirst) {
    Overrides overrides;
    overrides.Add("AT+CUSD=1,\"*100#\"", "+CUSD: 0,\"5 EUR\",15");
    overrides.Add("AT+CGMI", "Quectel");
    overrides.Add("AT^SYSINFO", "!raw \\r\\n^SYSINFO:2,3\\r\\n");
    overrides.Add("AT+CSQ", "+CME ERROR: 100");
    Modem modem(ModemConfig{}, 5, &overrides);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("at+cusd=1,\"*100#\"\r"), "\r\n+CUSD: 0,\"5 EUR\",15\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CGMI\r"), "\r\nQuectel\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT^SYSINFO\r"), "\r\n^SYSINFO:2,3\r\n");
    EXPECT_EQ(modem.Say("AT+CSQ\r"), "\r\n+CME ERROR: 100\r\n");
    EXPECT_EQ(modem.Say("AT+CGMM\r"), "\r\natsms-sim\r\n\r\nOK\r\n");
    modem.Say("ATV0\r");
    EXPECT_EQ(modem.Say("AT+CGMI\r"), "Quectel\r\n0\r");
}

TEST(SimAtInterpreter, UnsolicitedLinesFollowTheResultFormat) {
    Modem modem;
    EXPECT_EQ(modem.at.Unsolicited("RING"), "\r\nRING\r\n");
    modem.Say("ATV0\r");
    EXPECT_EQ(modem.at.Unsolicited("RING"), "2\r");
    EXPECT_EQ(modem.at.Unsolicited("^RSSI:10"), "^RSSI:10\r\n");
}

}  // namespace
}  // namespace atsms::sim
