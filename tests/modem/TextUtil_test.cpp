#include "modem/TextUtil.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

TEST(ParseDecimal, ReadsLikeAtoi) {
    const struct {
        std::string text;
        long value;
    } cases[] = {{"", 0},    {" \t\r\n42,", 42}, {"-3", -3}, {"+7x", 7},
                 {"abc", 0}, {" 12 34", 12},     {"--1", 0}, {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    }
}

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

TEST(HasControlCharacter, FindsWhatWouldAlterACommand) {
    EXPECT_FALSE(HasControlCharacter("+491234 5678"));
    EXPECT_FALSE(HasControlCharacter("\xE9"));
    for (const char c : {'\r', '\n', '\x1a', '\x1b', '\0', '\x7f'}) {
        EXPECT_TRUE(HasControlCharacter(std::string("12") + c + "34")) << int(c);
    }
}

}  // namespace
}  // namespace atsms
