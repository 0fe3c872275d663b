#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

class SimAtBasicDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(SimAtBasicDialogue, AnswersAsAModemDoes) {
    RunDialogue(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Commands, SimAtBasicDialogue,
                         ::testing::Values(DialogueCase{
                             "NoCalls",
                             {{"ATD+4912345;\r", "\r\nNO CARRIER\r\n"}, {"ATH\r", kOk}}}),
                         CaseName<DialogueCase>);

TEST(SimAtBasic, EchoesByDefaultAndAtzRestoresTheStoredProfile) {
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

}  // namespace
}  // namespace atsms::sim::test
