#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

class SimAtEquipmentDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(SimAtEquipmentDialogue, AnswersAsAModemDoes) {
    RunDialogue(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SimAtEquipmentDialogue,
    ::testing::Values(
        DialogueCase{
            "Identity",
            {{"AT+CGMI\r", "\r\natsms\r\n\r\nOK\r\n"},
             {"AT+CGMM\r", "\r\natsms-sim\r\n\r\nOK\r\n"},
             {"AT+CGMR\r", "\r\natsms-sim 0.1.0\r\n\r\nOK\r\n"},
             {"AT+CGSN\r", "\r\n356938035643809\r\n\r\nOK\r\n"},
             {"AT+CIMI\r", "\r\n262011234567890\r\n\r\nOK\r\n"},
             {"AT+CCID\r", "\r\n+CCID: 89490240001234567894\r\n\r\nOK\r\n"},
             {"ATI\r", "\r\natsms\r\natsms-sim\r\nRevision: atsms-sim 0.1.0\r\n\r\nOK\r\n"}}},
        DialogueCase{"Signal", {{"AT+CSQ\r", "\r\n+CSQ: 20,99\r\n\r\nOK\r\n"}}},
        DialogueCase{"RegistrationAndAttach",
                     {{"AT+CREG?\r", "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
                      {"AT+CREG=2;+CGREG=2\r", kOk},
                      {"AT+CREG?\r", "\r\n+CREG: 2,1,\"1A2B\",\"00C3D4E5\"\r\n\r\nOK\r\n"},
                      {"AT+CGREG?\r", "\r\n+CGREG: 2,1,\"1A2B\",\"00C3D4E5\"\r\n\r\nOK\r\n"},
                      {"AT+CGATT?\r", "\r\n+CGATT: 1\r\n\r\nOK\r\n"},
                      {"AT+CGATT=0\r", kOk},
                      {"AT+CGATT?\r", "\r\n+CGATT: 0\r\n\r\nOK\r\n"},
                      {"AT+CGREG?\r", "\r\n+CGREG: 2,0\r\n\r\nOK\r\n"},
                      {"AT+CREG?\r", "\r\n+CREG: 2,1,\"1A2B\",\"00C3D4E5\"\r\n\r\nOK\r\n"},
                      {"AT+CGATT=1\r", kOk},
                      {"AT+COPS=2\r", kOk},
                      {"AT+CREG?\r", "\r\n+CREG: 2,0\r\n\r\nOK\r\n"},
                      {"AT+CGATT?\r", "\r\n+CGATT: 0\r\n\r\nOK\r\n"},
                      {"AT+CMEE=1\r", kOk},
                      {"AT+CGATT=1\r", "\r\n+CME ERROR: 30\r\n"},
                      {"AT+CGATT=2\r", "\r\n+CME ERROR: 50\r\n"},
                      {"AT+CGATT=?\r", "\r\n+CGATT: (0,1)\r\n\r\nOK\r\n"}}},
        DialogueCase{"CallerId",
                     {{"AT+CLIP?\r", "\r\n+CLIP: 0,1\r\n\r\nOK\r\n"},
                      {"AT+CLIP=1\r", kOk},
                      {"AT+CLIP?\r", "\r\n+CLIP: 1,1\r\n\r\nOK\r\n"},
                      {"AT+CLIP=2\r", kError}}},
        DialogueCase{"Operator",
                     {{"AT+CMEE=1\r", kOk},
                      {"AT+COPS?\r", "\r\n+COPS: 0,0,\"atsms sim network\"\r\n\r\nOK\r\n"},
                      {"AT+COPS=0,2\r", kOk},
                      {"AT+COPS?\r", "\r\n+COPS: 0,2,\"26201\"\r\n\r\nOK\r\n"},
                      {"AT+COPS=1,2,\"99999\"\r", "\r\n+CME ERROR: 30\r\n"},
                      {"AT+COPS=2\r", kOk},
                      {"AT+COPS?\r", "\r\n+COPS: 2\r\n\r\nOK\r\n"},
                      {"AT+CREG?\r", "\r\n+CREG: 0,0\r\n\r\nOK\r\n"}}}),
    CaseName<DialogueCase>);

TEST(SimAtEquipment, WrongPinsLeadToThePukWhichSetsANewPin) {
    ModemConfig config;
    config.simState = SimState::SimPin;
    config.codes.pin = "1111";
    Modem modem(config);
    modem.Say("ATE0\r");
    modem.Say("AT+CMEE=1\r");
    EXPECT_EQ(modem.Say("AT+CPIN?\r"), "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CMGL=4\r"), "\r\n+CMS ERROR: 311\r\n");
    EXPECT_EQ(modem.Say("AT+CIMI\r"), "\r\n+CME ERROR: 11\r\n");
    EXPECT_EQ(modem.Say("AT+CCID\r"), "\r\n+CME ERROR: 11\r\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(modem.Say("AT+CPIN=0000\r"), "\r\n+CME ERROR: 16\r\n");
    }
    EXPECT_EQ(modem.Say("AT+CPIN?\r"), "\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CPIN=1111\r"), "\r\n+CME ERROR: 50\r\n");  // the PUK wants a new PIN
    EXPECT_EQ(modem.Say("AT+CPIN=12345678,2222\r"), kOk);
    EXPECT_EQ(modem.Say("AT+CPIN?\r"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.Sim().Codes().pin, "2222");
}

}  // namespace
}  // namespace atsms::sim::test
