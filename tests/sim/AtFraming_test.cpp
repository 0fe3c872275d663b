#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

class SimAtFramingDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(SimAtFramingDialogue, AnswersAsAModemDoes) {
    RunDialogue(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SimAtFramingDialogue,
    ::testing::Values(DialogueCase{"NumericResults",
                                   {{"ATV0\r", "0\r"},
                                    {"AT+FOO\r", "4\r"},
                                    {"AT+CGMI\r", "atsms\r\n0\r"},
                                    {"ATV1\r", kOk}}},
                      DialogueCase{"QuietSuppressesResults",
                                   {{"ATQ1\r", ""}, {"AT+CGMM\r", "\r\natsms-sim\r\n"}}},
                      DialogueCase{"ErrorFormsFollowCmee",
                                   {{"AT+CPIN=1234\r", kError},
                                    {"AT+CMEE=1\r", kOk},
                                    {"AT+CPIN=1234\r", "\r\n+CME ERROR: 3\r\n"},
                                    {"AT+CMEE=2\r", kOk},
                                    {"AT+CPIN=1234\r", "\r\n+CME ERROR: operation not allowed\r\n"},
                                    {"AT+CMEE=3\r", kError}}}),
    CaseName<DialogueCase>);

TEST(SimAtFraming, UnsolicitedLinesFollowTheResultFormat) {
    Modem modem;
    EXPECT_EQ(modem.at.Unsolicited("RING"), "\r\nRING\r\n");
    modem.Say("ATV0\r");
    EXPECT_EQ(modem.at.Unsolicited("RING"), "2\r");
    EXPECT_EQ(modem.at.Unsolicited("^RSSI:10"), "^RSSI:10\r\n");
}

}  // namespace
}  // namespace atsms::sim::test
