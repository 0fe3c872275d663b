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
                      {"AT+CPMS=\"SM\",\"SR\"\r", "\r\n+CMS ERROR: 302\r\n"},
                      {"AT+CPMS=\"BM\"\r", "\r\n+CMS ERROR: 302\r\n"}}},
        DialogueCase{
            "StorageSelection",
            {{"AT+CPMS=?\r",
              "\r\n+CPMS: "
              "(\"SM\",\"ME\",\"SR\",\"MT\"),(\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\",\"MT\")"
              "\r\n\r\nOK\r\n"},
             {"AT+CPMS=\"SR\",\"ME\"\r", "\r\n+CPMS: 0,20,0,30,0,5\r\n\r\nOK\r\n"},
             {"AT+CPMS?\r", "\r\n+CPMS: \"SR\",0,20,\"ME\",0,30,\"SM\",0,5\r\n\r\nOK\r\n"},
             {"AT+CPMS=\"me\",\"SM\",\"SR\"\r", "\r\n+CMS ERROR: 302\r\n"},
             {"AT+CPMS?\r",  // a refused choice changes nothing
              "\r\n+CPMS: \"SR\",0,20,\"ME\",0,30,\"SM\",0,5\r\n\r\nOK\r\n"},
             {"AT+CPMS=\"me\",\"SM\",\"ME\"\r", "\r\n+CPMS: 0,30,0,5,0,30\r\n\r\nOK\r\n"},
             {"AT+CPMS=\"MT\",\"MT\",\"MT\"\r", "\r\n+CPMS: 0,35,0,35,0,35\r\n\r\nOK\r\n"}}},
        DialogueCase{"MessageServiceAndAcknowledgement",
                     {{"AT+CSMS?\r", "\r\n+CSMS: 0,1,1,1\r\n\r\nOK\r\n"},
                      {"AT+CNMA\r", "\r\n+CMS ERROR: 340\r\n"},
                      {"AT+CSMS=1\r", "\r\n+CSMS: 1,1,1\r\n\r\nOK\r\n"},
                      {"AT+CSMS?\r", "\r\n+CSMS: 1,1,1,1\r\n\r\nOK\r\n"},
                      {"AT+CNMA\r", "\r\n+CMS ERROR: 340\r\n"},  // no report waits for it
                      {"AT+CNMA=?\r", kOk}}},
        DialogueCase{"Indications",
                     {{"AT+CNMI=?\r", "\r\n+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)\r\n\r\nOK\r\n"},
                      {"AT+CNMI=2,1,,2\r", kOk},
                      {"AT+CNMI?\r", "\r\n+CNMI: 2,1,0,2,0\r\n\r\nOK\r\n"},
                      {"AT+CNMI=2,1,0,3,0\r", "\r\n+CMS ERROR: 303\r\n"},
                      {"AT+CNMI=2,1,0,0,0,0\r", "\r\n+CMS ERROR: 303\r\n"}}},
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
