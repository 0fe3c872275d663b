#include "modem/TextUtil.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

TEST(InformationText, TakesTheFirstLineThatCarriesInformation) {
    const struct {
        std::string answer;
        std::string text;
    } cases[] = {
        {"SIEMENS\r\n\r\nOK\r\n", "SIEMENS"},
        {"NOKIA\r\n\r\nOK\r\n", "NOKIA"},
        {"\r\nSIEMENS\r\n\r\nOK\r\n", "SIEMENS"},  // echo off: leading line break
        {"\r\n^RSSI:10\r\n\r\nQuectel\r\n\r\nOK\r\n", "Quectel"},
        {"+CMTI: \"SM\",3\r\nRING\r\nSIM800 R14.18\r\n\r\nOK\r\n", "SIM800 R14.18"},
        {"OK\r\n", ""},
        {"\r\nOK\r\n", ""},
        {"WAVECOM\r\n0\r", "WAVECOM"},
        {"0\r", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InformationText(c.answer), c.text) << c.answer;
    }
}

// What would end a command or chain another one onto it, each inside an otherwise good value.
const char kIntruders[] = {';', '\r', '\n', '\x1a', '\x1b', '\0',  '\x7f',
                           ' ', ',',  '"',  '+',    'A',    '\xE9'};

std::string WithIntruder(const std::string& value, char c) {
    return value.substr(0, 2) + c + value.substr(2);
}

TEST(CommandValueForms, SimCodesAreDigitsOnly) {
    for (const char* good : {"", "0", "1234", "12345678", "0000000000000000"}) {
        EXPECT_TRUE(IsSimCode(good)) << good;
    }
    for (const char c : kIntruders) {
        EXPECT_FALSE(IsSimCode(WithIntruder("1234", c))) << int(c);
    }
    for (const char* bad : {"+1234", "1234 ", " 1234", "12,7395", "\"1234\"", "-1"}) {
        EXPECT_FALSE(IsSimCode(bad)) << bad;
    }
}

TEST(CommandValueForms, DialNumbersAreAnOptionalPlusAndDigits) {
    for (const char* good : {"0", "+4917", "0049171", "+491710760000"}) {
        EXPECT_TRUE(IsDialNumber(good)) << good;
    }
    for (const char c : kIntruders) {
        if (c != '+') {
            EXPECT_FALSE(IsDialNumber(WithIntruder("+4917", c))) << int(c);
        }
    }
    for (const char* bad : {"", "+", "++49", "49+17", "4917 ", "\"4917\""}) {
        EXPECT_FALSE(IsDialNumber(bad)) << bad;
    }
}

TEST(CommandValueForms, DestinationIsTrimmedAndSplitFromItsPlus) {
    const struct {
        const char* number;
        bool valid;
        const char* digits;
        bool international;
    } cases[] = {
        {"+4912345678", true, "4912345678", true},
        {"0123456789", true, "0123456789", false},
        {" \t+49123\r\n", true, "49123", true},
        {"", true, "", false},
        {"+", true, "", true},
        {"++49", false, "", true},
        {"49+17", false, "", false},
        {"49 17", false, "", false},
        {"4917\x1A", false, "", false},
        {"12a", false, "", false},
    };
    for (const auto& c : cases) {
        std::string digits = "old";
        bool international = !c.international;
        EXPECT_EQ(SplitDestination(c.number, digits, international), c.valid) << c.number;
        EXPECT_EQ(international, c.international) << c.number;
        if (c.valid) {
            EXPECT_EQ(digits, c.digits) << c.number;
        }
    }
}

TEST(CommandValueForms, ServiceCentreIsANumberOrTheQuotedFormWithItsType) {
    for (const char* good : {"", "4917", "+491710760000", "\"+491710760000\"",
                             "\"+491710760000\",145", "\"0171076\",129", "\"+4917\",1"}) {
        EXPECT_TRUE(IsServiceCentreAddress(good)) << good;
    }
    for (const char c : kIntruders) {
        SCOPED_TRACE(int(c));
        if (c != '+') {
            EXPECT_FALSE(IsServiceCentreAddress(WithIntruder("+491710760000", c)));
            EXPECT_FALSE(IsServiceCentreAddress(WithIntruder("\"+491710760000\"", c)));
        }
        EXPECT_FALSE(IsServiceCentreAddress("\"+491710760000\",14" + std::string(1, c)));
    }
    for (const char* bad :
         {"+4917;+CMGD=1,4", "\"+4917\";+CMGD=1,4", "\"+4917\",145;+CMGD=1,4", "\"+4917\",1455",
          "\"+4917\",", "\"+4917\"145", "\"+4917", "+4917\"", "\"\"", "\"\",129", "\"+\",145", "+",
          "4917,145", "\"+4917\",145,1", " +4917", "+4917 "}) {
        EXPECT_FALSE(IsServiceCentreAddress(bad)) << bad;
    }
}

}  // namespace
}  // namespace atsms
