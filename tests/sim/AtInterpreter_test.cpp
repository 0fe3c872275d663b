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
                      {"ATS7?\r", "\r\n030\r\n\r\nOK\r\n"}}},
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

}  // namespace
}  // namespace atsms::sim::test
