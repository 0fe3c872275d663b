#include "serial/UnsolicitedLines.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

TEST(UnsolicitedLines, KnowsTheLinesAModemSendsOnItsOwn) {
    struct Case {
        const char* line;
        const char* command;
        bool unsolicited;
    };
    const Case cases[] = {
        {"+CMTI: \"SM\",3", "AT+CGMI\r", true},
        {"+CDS: 25", "", true},
        {"+CDSI: \"SR\",1", "", true},
        {"+CREG: 1", "AT+CMGL=4\r", true},
        {"^RSSI:10", "AT\r", true},
        {"^BOOT:1,0,0,0,0", "AT\r", true},
        {"RING", "AT\r", true},
        {"+CUSD: 0,\"x\",15", "AT\r", true},
        // The answer to a command of the same name is no unsolicited line.
        {"+CREG: 0,1", "AT+CREG?\r", false},
        {"^RSSI:10", "AT^RSSI?\r", false},
        {"+CMGL: 1,1,,23", "AT+CMGL=4\r", false},
        {"+CMGS: 41", "0011\x1A", false},
        {"+CPIN: READY", "AT+CPIN?\r", false},
        {"+CPIN: SIM PIN", "at+cpin?\r", false},
        {"+CFUN: 1", "AT+CFUN?\r", false},
        {"+CREG: 0,1", "at+creg?\r", false},
        // The SIM's and the radio's state answer only the question; else they come on their
        // own (a SIM800 at start, after the PIN, after the radio is switched on).
        {"+CPIN: READY", "AT\r", true},
        {"+CPIN: READY", "AT+CPIN=1234\r", true},
        {"+CPIN: READY", "AT+CFUN=1\r", true},
        {"+CPIN: NOT READY", "", true},
        {"+CFUN: 1", "ATE0\r", true},
        {"+CFUN: 1", "AT+CFUN=1\r", true},
        {"+CPIN: READY", "AT+CPIN2=1234\r", true},
        {"OK", "AT\r", false},
        {"SIEMENS", "AT+CGMI\r", false},
        {"", "AT\r", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUnsolicitedLine(c.line, c.command), c.unsolicited)
            << c.line << " after " << c.command;
    }
}

TEST(UnsolicitedLines, ExtractsWholeLinesAndLeavesTheAnswerInItsForm) {
    struct Case {
        const char* name;
        std::string text;
        std::string command;
        std::string left;
        std::vector<std::string> taken;
    };
    const std::string pdu = "0006";
    const Case cases[] = {
        {"before the answer",
         "+CMTI: \"SM\",3\r\nSIEMENS\r\n\r\nOK\r\n",
         "AT+CGMI\r",
         "SIEMENS\r\n\r\nOK\r\n",
         {"+CMTI: \"SM\",3"}},
        {"inside the answer",
         "\r\n+CMGL: 1,1,,5\r\n00AA\r\n\r\n^RSSI:12\r\n\r\nOK\r\n",
         "AT+CMGL=4\r",
         "\r\n+CMGL: 1,1,,5\r\n00AA\r\n\r\nOK\r\n",
         {"^RSSI:12"}},
        {"after the answer", "\r\nOK\r\n\r\nRING\r\n", "AT\r", "\r\nOK\r\n", {"RING"}},
        {"with its PDU line",
         "\r\n+CDS: 2\r\n" + pdu + "\r\n\r\nOK\r\n",
         "AT\r",
         "\r\nOK\r\n",
         {"+CDS: 2\r\n" + pdu}},
        {"PDU line not yet whole",
         "\r\nOK\r\n\r\n+CMT: ,2\r\n00",
         "AT\r",
         "\r\nOK\r\n\r\n+CMT: ,2\r\n00",
         {}},
        {"line end not yet arrived", "\r\n+CMTI: \"SM\"", "AT\r", "\r\n+CMTI: \"SM\"", {}},
        {"not at a line start", "\r\nX+CMTI: 1\r\n", "AT\r", "\r\nX+CMTI: 1\r\n", {}},
        {"a line of the command's own name",
         "\r\n+CREG: 0,1\r\n\r\nOK\r\n",
         "AT+CREG?\r",
         "\r\n+CREG: 0,1\r\n\r\nOK\r\n",
         {}},
        {"two in a row",
         "\r\n+CMTI: \"SM\",1\r\n\r\n+CMTI: \"SM\",2\r\nOK\r\n",
         "AT\r",
         "OK\r\n",
         {"+CMTI: \"SM\",1", "+CMTI: \"SM\",2"}},
        {"no empty line glued away",
         "SIEMENS\r\n+CMTI: 1\r\nOK\r\n",
         "AT\r",
         "SIEMENS\r\nOK\r\n",
         {"+CMTI: 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        std::vector<std::string> taken;
        ExtractUnsolicited(text, c.command, taken);
        EXPECT_EQ(text, c.left);
        EXPECT_EQ(taken, c.taken);
    }
}

TEST(UnsolicitedLines, OfAnyTextTakesOnlyTheUnsolicitedLines) {
    EXPECT_EQ(UnsolicitedLinesOf("\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\nrest"),
              (std::vector<std::string>{"+CMTI: \"SM\",3"}));
    EXPECT_TRUE(UnsolicitedLinesOf("\r\n+CMGS: 4\r\n\r\nOK\r\n").empty());
}

}  // namespace
}  // namespace atsms
