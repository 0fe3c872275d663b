#include "cli/Commands.h"

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "CapturedOutput.h"
#include "pdu/SubmitEncoder.h"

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

// Send and pdu encode refuse a text before any modem is involved: what keeps it from going
// out as the options ask.
TEST(MessageTextProblem, NamesWhatKeepsTheTextFromGoingOut) {
    const struct {
        const char* name;
        std::string text;
        int encoding;
        std::string problem;
    } cases[] = {
        {"7-bit with the extension table", "Grüße €[]\n", SMS_ENCODING_AUTO, ""},
        {"UCS2 by need", "Привет 😀", SMS_ENCODING_AUTO, ""},
        {"empty", "", SMS_ENCODING_AUTO, ""},
        {"not UTF-8", "caf\xC3", SMS_ENCODING_AUTO, "TEXT is not valid UTF-8"},
        {"not UTF-8 under --gsm7", "\xD0\x96\xC3", SMS_ENCODING_GSM7, "TEXT is not valid UTF-8"},
        {"needs UCS2 under --gsm7", "Preis 5€, Ж", SMS_ENCODING_GSM7,
         "TEXT holds \"Ж\" (U+0416), which the GSM 7-bit alphabet cannot carry (--gsm7)"},
        {"255 parts", std::string(255 * 153, 'a'), SMS_ENCODING_AUTO, ""},
        {"256 parts", std::string(255 * 153 + 1, 'a'), SMS_ENCODING_AUTO,
         "TEXT needs more than 255 parts, the most a long message has"},
        {"256 parts of UCS2", std::string(255 * 67 + 1, 'a'), SMS_ENCODING_UCS2,
         "TEXT needs more than 255 parts, the most a long message has"},
    };
    for (const auto& c : cases) {
        Invocation invocation;
        invocation.operands = {"+4917012345", c.text};
        invocation.encoding = c.encoding;
        EXPECT_EQ(MessageTextProblem(invocation), c.problem) << c.name;
    }
}

TEST(MessageOptions, TakeTheCommandLineIntoTheCodecsOptions) {
    Invocation invocation;
    SubmitOptions options = MessageOptions(invocation);
    EXPECT_FALSE(options.statusReport);
    EXPECT_EQ(options.messageClass, -1);
    EXPECT_EQ(options.validityMinutes, -1);
    EXPECT_EQ(options.encoding, kEncodingAuto);

    invocation.statusReport = true;
    invocation.flash = true;
    invocation.validityMinutes = 90;
    invocation.encoding = SMS_ENCODING_UCS2;
    options = MessageOptions(invocation);
    EXPECT_TRUE(options.statusReport);
    EXPECT_EQ(options.messageClass, 0);
    EXPECT_EQ(options.validityMinutes, 90);
    EXPECT_EQ(options.encoding, kEncodingUCS2);
}

}  // namespace
}  // namespace atsms::cli
