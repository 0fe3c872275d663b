// AT+CUSD in the simulator: the answer after the OK, in each form and TE character set; a
// menu with its replies; an unknown code; cancel; the options that script it.
#include <gtest/gtest.h>

#include <string>

#include "SimModem.h"
#include "sim/Options.h"

namespace atsms::sim::test {
namespace {

ModemConfig Config(UssdForm form) {
    ModemConfig config;
    std::string error;
    EXPECT_TRUE(config.ussdMenus.Add("*100#=Balance", error));
    EXPECT_TRUE(config.ussdMenus.Add("*101#=M\xC3\xA4rz \xE2\x82\xAC", error));  // "März €"
    EXPECT_TRUE(config.ussdMenus.Add("*123#=Menu", error));
    EXPECT_TRUE(config.ussdMenus.Add("*123#/1=Done", error));
    config.ussdForm = form;
    return config;
}

// A modem without echo.
void Quiet(Modem& modem) {
    EXPECT_EQ(modem.Say("ATE0\r"), "ATE0\r" + std::string(kOk));
}

// The command's OK at once, its "+CUSD:" line when its time has come.
std::string Ask(Modem& modem, const std::string& command) {
    EXPECT_EQ(modem.Say(command), kOk);
    EXPECT_EQ(modem.at.Tick(), "");
    modem.clock.Advance(std::chrono::milliseconds(500));
    return modem.at.Tick();
}

TEST(AtUssdTest, EachFormOfTheAnswer) {
    const struct {
        const char* name;
        UssdForm form;
        const char* charset;
        const char* code;
        const char* line;
    } cases[] = {
        // Seven septets: a CR fills the last octet.
        {"packed", UssdForm::Packed, nullptr, "*100#", "+CUSD: 0,\"C2303BEC1E971B\",15"},
        {"text, GSM set", UssdForm::Text, nullptr, "*101#", "+CUSD: 0,\"M{rz \x1B\x65\",15"},
        {"text, IRA", UssdForm::Text, "IRA", "*101#", "+CUSD: 0,\"M?rz ?\",15"},
        {"text, 8859-1", UssdForm::Text, "8859-1", "*101#", "+CUSD: 0,\"M\xE4rz ?\",15"},
        {"UCS2 set, a code of no whole unit", UssdForm::Text, "UCS2", "002A003100300031002300",
         "+CUSD: 4"},  // a code of no whole unit is no code
        {"text, UCS2 set", UssdForm::Text, "UCS2", "002A0031003000310023",
         "+CUSD: 0,\"004D00E40072007A002020AC\",15"},
        {"ucs2", UssdForm::Ucs2, nullptr, "*101#", "+CUSD: 0,\"004D00E40072007A002020AC\",72"},
        {"unknown code", UssdForm::Text, nullptr, "*999#", "+CUSD: 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Modem modem(Config(c.form));
        Quiet(modem);
        if (c.charset != nullptr) {
            EXPECT_EQ(modem.Say("AT+CSCS=\"" + std::string(c.charset) + "\"\r"), kOk);
        }
        EXPECT_EQ(Ask(modem, "AT+CUSD=1,\"" + std::string(c.code) + "\",15\r"),
                  "\r\n" + std::string(c.line) + "\r\n");
    }
}

TEST(AtUssdTest, AMenuItsReplyAndCancel) {
    Modem modem(Config(UssdForm::Text));
    Quiet(modem);
    EXPECT_EQ(Ask(modem, "AT+CUSD=1,\"*123#\",15\r"), "\r\n+CUSD: 1,\"Menu\",15\r\n");
    EXPECT_EQ(Ask(modem, "AT+CUSD=1,\"1\",15\r"), "\r\n+CUSD: 0,\"Done\",15\r\n");
    EXPECT_EQ(Ask(modem, "AT+CUSD=1,\"*123#\",15\r"), "\r\n+CUSD: 1,\"Menu\",15\r\n");
    EXPECT_EQ(modem.Say("AT+CUSD=2\r"), kOk);
    // After the cancel "1" is a code of its own, which is not scripted.
    EXPECT_EQ(Ask(modem, "AT+CUSD=1,\"1\",15\r"), "\r\n+CUSD: 4\r\n");
    EXPECT_EQ(modem.Say("AT+CUSD?\r"), "\r\n+CUSD: 1\r\n" + std::string(kOk));
    EXPECT_EQ(modem.Say("AT+CUSD=3\r"), "\r\nERROR\r\n");
}

TEST(AtUssdTest, TheOptions) {
    SimOptions options;
    std::string error;
    ASSERT_EQ(ParseOptions({"--ussd", "*100#=Your balance is 5.00 EUR", "--ussd-form", "packed",
                            "--ussd-delay", "20"},
                           options, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(options.modem.ussdForm, UssdForm::Packed);
    EXPECT_EQ(options.modem.ussdDelay, std::chrono::milliseconds(20));
    EXPECT_EQ(options.modem.ussdMenus.Request("*100#").text, "Your balance is 5.00 EUR");
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--ussd", "nocode"}, {"--ussd-form", "hex"}}) {
        SimOptions o;
        EXPECT_EQ(ParseOptions(bad, o, error), ParseResult::Error) << bad[0];
    }
}

}  // namespace
}  // namespace atsms::sim::test
