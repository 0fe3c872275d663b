#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

class SimAtInterpreterDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(SimAtInterpreterDialogue, AnswersAsAModemDoes) {
    RunDialogue(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SimAtInterpreterDialogue,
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
        DialogueCase{"Registers",
                     {{"ATS3?\r", "\r\n013\r\n\r\nOK\r\n"},
                      {"ATS7=30\r", kOk},
                      {"ATS7?\r", "\r\n030\r\n\r\nOK\r\n"},
                      {"ATS256?\r", kError},
                      {"ATS4294967299?\r", kError}}},
        DialogueCase{"PromptCancelledByEscape",
                     {{"AT+CMGS=19\r", "\r\n> "}, {"0031\x1B", kOk}, {"AT\r", kOk}}}),
    CaseName<DialogueCase>);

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

TEST(SimAtInterpreter, UnpluggedItIsDeadAndPluggedInItStartsAfresh) {
    ModemConfig config;
    config.simState = SimState::SimPin;
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CPIN=1234;+CNMI=2,1,0,2,0;+CPMS=\"ME\",\"ME\",\"ME\"\r"),
              "\r\n+CPMS: 0,30,0,30,0,30\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.IncomingText("+4930123", "before"), "\r\n+CMTI: \"ME\",1\r\n");
    modem.Say("AT+CMGS=19\r");
    modem.at.Unplug();
    EXPECT_FALSE(modem.at.Plugged());
    EXPECT_FALSE(modem.at.InPduPrompt());
    EXPECT_EQ(modem.Say("AT\r"), "");
    EXPECT_EQ(modem.at.IncomingText("+4930123", "meanwhile"), "");
    EXPECT_FALSE(modem.at.NextEvent().has_value());
    EXPECT_EQ(modem.storage.Used(), 0);

    modem.at.Plug();
    EXPECT_TRUE(modem.at.Plugged());
    EXPECT_EQ(modem.at.Tick(), "");  // the waiting message, stored without an indication
    EXPECT_EQ(modem.storage.Used(), 1);
    EXPECT_EQ(modem.at.Memory(MEM_ME).Used(), 1);
    EXPECT_EQ(modem.Say("AT\r"), "AT\r\r\nOK\r\n");  // echo on again: the stored profile
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CPIN?\r"), "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CNMI?\r"), "\r\n+CNMI: 0,0,0,0,0\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CPIN=1234;+CPMS?\r"),
              "\r\n+CPMS: \"SM\",1,5,\"SM\",1,5,\"SM\",1,5\r\n\r\nOK\r\n");
}

}  // namespace
}  // namespace atsms::sim::test
