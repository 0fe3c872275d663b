#include "cli/Commands.h"

#include <gtest/gtest.h>

#include "CapturedOutput.h"

namespace atsms::cli {
namespace {

TEST(TextForModem, WarnsAboutUncarriedCharactersOrRefusesThemWhenStrict) {
    Captured captured;
    ASSERT_TRUE(captured.out && captured.err);
    Output output(false, captured.out, captured.err);
    GlobalOptions options;
    std::string text;

    ASSERT_TRUE(TextForModem("Preis: 5€\nok", "TEXT", true, options, output, text));
    // The code page has "€", so it goes to the library, whose encoder sends it as "@".
    EXPECT_EQ(text, "Preis: 5\x80\nok");
    ASSERT_TRUE(TextForModem("Ωmega", "TEXT", true, options, output, text));
    EXPECT_EQ(text, "@mega");
    ASSERT_TRUE(TextForModem("AT+CSCA=\"Ω\"", "COMMAND", false, options, output, text));
    EXPECT_EQ(text, "AT+CSCA=\"?\"");

    options.strict = true;
    text = "unchanged";
    EXPECT_FALSE(TextForModem("5€", "TEXT", true, options, output, text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(TextForModem("5€", "NUMBER", false, options, output, text));
    EXPECT_FALSE(TextForModem("bad \xC3", "TEXT", true, options, output, text));

    const std::string log = captured.Err();
    EXPECT_EQ(log,
              "warning: the GSM alphabet has no \"€\" (U+20AC); it would be sent as \"@\"\n"
              "warning: the GSM alphabet has no line feed (U+000A); it would be sent as \"@\"\n"
              "warning: the GSM alphabet has no \"Ω\" (U+03A9); it would be sent as \"@\"\n"
              "atsms: TEXT holds \"€\" (U+20AC), which the GSM alphabet cannot carry "
              "(--strict)\n"
              "Try 'atsms --help' or 'atsms COMMAND --help'.\n"
              "atsms: TEXT is not valid UTF-8\n"
              "Try 'atsms --help' or 'atsms COMMAND --help'.\n");
}

// Send and pdu encode share the operand checks: a bad operand is a usage error (2), a text
// that does not fit one message the library's error (1), before any modem is involved.
TEST(MessageForModem, ConvertsBothOperandsAndRefusesATextLongerThanAMessage) {
    Captured captured;
    ASSERT_TRUE(captured.out && captured.err);
    Output output(false, captured.out, captured.err);
    Invocation invocation;
    std::string number;
    std::string text;

    invocation.operands = {"+4917012345", std::string(159, 'a') + "€"};
    EXPECT_EQ(MessageForModem(invocation, output, number, text), 0);
    EXPECT_EQ(number, "+4917012345");
    EXPECT_EQ(text, std::string(159, 'a') + "\x80");

    invocation.operands = {"+4917012345", std::string(161, 'a')};
    EXPECT_EQ(MessageForModem(invocation, output, number, text), 1);
    invocation.operands = {"+49\xC3", "hello"};
    EXPECT_EQ(MessageForModem(invocation, output, number, text), 2);

    const std::string log = captured.Err();
    EXPECT_NE(log.find("TEXT has 161 characters; 160 fit into one message"), std::string::npos)
        << log;
    EXPECT_NE(log.find("NUMBER is not valid UTF-8"), std::string::npos) << log;
}

}  // namespace
}  // namespace atsms::cli
