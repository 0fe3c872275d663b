#include "cli/Commands.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace atsms::cli {
namespace {

TEST(TextForModem, WarnsAboutUncarriedCharactersOrRefusesThemWhenStrict) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    Output output(false, out, err);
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

    std::fflush(err);
    std::rewind(err);
    std::string log;
    for (int c; (c = std::fgetc(err)) != EOF;) {
        log += static_cast<char>(c);
    }
    EXPECT_EQ(log,
              "warning: the GSM alphabet has no \"€\" (U+20AC); it would be sent as \"@\"\n"
              "warning: the GSM alphabet has no line feed (U+000A); it would be sent as \"@\"\n"
              "warning: the GSM alphabet has no \"Ω\" (U+03A9); it would be sent as \"@\"\n"
              "atsms: TEXT holds \"€\" (U+20AC), which the GSM alphabet cannot carry "
              "(--strict)\n"
              "Try 'atsms --help' or 'atsms COMMAND --help'.\n"
              "atsms: TEXT is not valid UTF-8\n"
              "Try 'atsms --help' or 'atsms COMMAND --help'.\n");
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace atsms::cli
