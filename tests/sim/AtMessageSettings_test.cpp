#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

class SimAtMessageSettingsDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(SimAtMessageSettingsDialogue, AnswersAsAModemDoes) {
    RunDialogue(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SimAtMessageSettingsDialogue,
    ::testing::Values(
        DialogueCase{"Storage",
                     {{"AT+CPMS?\r", "\r\n+CPMS: \"SM\",0,5,\"SM\",0,5,\"SM\",0,5\r\n\r\nOK\r\n"},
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
                      {"AT+CSCA=12a\r", "\r\n+CMS ERROR: 304\r\n"}}}),
    CaseName<DialogueCase>);

}  // namespace
}  // namespace atsms::sim::test
