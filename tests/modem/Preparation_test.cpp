// Modem preparation, SIM codes, service centre and modem identity, on the virtual clock and
// the scripted fake modem.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "support/FakeModem.h"
#include "support/ModemHarness.h"

namespace {

using atsms::test::FakeModem;
using atsms::test::ModemHarness;
using atsms::test::TestableModem;

const std::string kOK = "OK\r\n";
const std::string kError = "ERROR\r\n";

// One command and the modem's answer to it (echo on); an empty answer means silence.
struct Exchange {
    std::string command;
    std::string answer;
};
using Dialogue = std::vector<Exchange>;

void Script(FakeModem& fake, const Dialogue& dialogue) {
    for (const Exchange& e : dialogue) {
        if (e.answer.empty()) {
            fake.Silent(e.command);
        } else {
            fake.Echo(e.command, e.answer);
        }
    }
}

std::vector<std::string> Commands(const Dialogue& dialogue) {
    std::vector<std::string> out;
    for (const Exchange& e : dialogue) {
        out.push_back(e.command);
    }
    return out;
}

Dialogue operator+(Dialogue a, const Dialogue& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Cpin(const std::string& state) {
    return "+CPIN: " + state + "\r\n\r\nOK\r\n";
}
std::string Csca(const std::string& digits) {
    return "+CSCA: \"+" + digits + "\",145\r\n\r\nOK\r\n";
}
std::string Cops(const std::string& network) {
    return "+COPS: 0,2,\"" + network + "\"\r\n\r\nOK\r\n";
}

// The service-centre step: the modem's centre, the network, and the address written (none
// when the modem already uses its network's centre).
Dialogue CentreStep(const std::string& centre, const std::string& network, const char* written) {
    Dialogue d = {
        {"AT+CSCA?\r", Csca(centre)}, {"AT+COPS=0,2\r", kOK}, {"AT+COPS?\r", Cops(network)}};
    if (written != nullptr) {
        d.push_back({std::string("AT+CSCA=") + written + "\r", kOK});
    }
    return d;
}

// A whole preparation on a SIM that is already unlocked.
Dialogue Preparation(const std::string& centre, const std::string& network, const char* written) {
    return Dialogue{{"ATZ\r", kOK},
                    {"ATE1\r", kOK},
                    {"AT+CMEE=1\r", kOK},
                    {"AT+CPIN?\r", Cpin("READY")},
                    {"AT+CMGF=0\r", kOK}} +
           CentreStep(centre, network, written);
}

void ExpectDialogueDone(const ModemHarness& h, const Dialogue& dialogue) {
    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    EXPECT_TRUE(h.fake->Unexpected().empty());
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

struct Operation {
    const char* name;
    bool (*call)(TestableModem&);
};

TEST(PreparationTest, SingleCommandsWriteExactlyTheirTextAndPauseBeforeReading) {
    struct Case {
        Operation op;
        std::string written;
        std::vector<std::uint32_t> pauses;
    };
    const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t> simCode = {5000};
    const Case cases[] = {
        {{"reset", [](TestableModem& m) { return m.DoSetDefaultConfigurationZ(); }}, "ATZ\r", none},
        {{"echo on", [](TestableModem& m) { return m.DoSetEcho(true); }}, "ATE1\r", none},
        {{"echo off", [](TestableModem& m) { return m.DoSetEcho(false); }}, "ATE0\r", none},
        {{"errors on", [](TestableModem& m) { return m.DoSetReportMobileEquipementErrors(true); }},
         "AT+CMEE=1\r",
         none},
        {{"errors off",
          [](TestableModem& m) { return m.DoSetReportMobileEquipementErrors(false); }},
         "AT+CMEE=0\r",
         none},
        {{"PIN2", [](TestableModem& m) { return m.DoEnterPIN2("1234"); }},
         "AT+CPIN2=1234\r",
         simCode},
        {{"PIN2 null", [](TestableModem& m) { return m.DoEnterPIN2(nullptr); }},
         "AT+CPIN2=\r",
         simCode},
        {{"PUK", [](TestableModem& m) { return m.DoEnterPUK("12345678"); }},
         "AT+CPIN=12345678,7395\r",
         simCode},
        {{"PUK empty", [](TestableModem& m) { return m.DoEnterPUK(""); }},
         "AT+CPIN=,7395\r",
         simCode},
        {{"PUK null", [](TestableModem& m) { return m.DoEnterPUK(nullptr); }},
         "AT+CPIN=,7395\r",
         simCode},
        {{"PUK new PIN",
          [](TestableModem& m) {
              m.SetNewPIN("0000");
              return m.DoEnterPUK("87654321");
          }},
         "AT+CPIN=87654321,0000\r",
         simCode},
        {{"PUK2", [](TestableModem& m) { return m.DoEnterPUK2("11112222"); }},
         "AT+CPIN2=11112222,7395\r",
         simCode},
        {{"PUK2 new PIN null",
          [](TestableModem& m) {
              m.SetNewPIN(nullptr);
              return m.DoEnterPUK2("11112222");
          }},
         "AT+CPIN2=11112222,\r",
         simCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.fake->Echo(c.written, kOK);
        EXPECT_TRUE(c.op.call(h.modem));
        ExpectDialogueDone(h, {{c.written, kOK}});
        EXPECT_EQ(h.clock->FixedPauses(), c.pauses);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_NONE_YET);
    }
}

// The operations that write one command, each with the command it writes.
std::vector<std::pair<Operation, std::string>> SingleCommandOperations() {
    return {
        {{"reset", [](TestableModem& m) { return m.DoSetDefaultConfigurationZ(); }}, "ATZ\r"},
        {{"echo", [](TestableModem& m) { return m.DoSetEcho(true); }}, "ATE1\r"},
        {{"errors", [](TestableModem& m) { return m.DoSetReportMobileEquipementErrors(true); }},
         "AT+CMEE=1\r"},
        {{"PIN2", [](TestableModem& m) { return m.DoEnterPIN2("1234"); }}, "AT+CPIN2=1234\r"},
        {{"PUK", [](TestableModem& m) { return m.DoEnterPUK("1234"); }}, "AT+CPIN=1234,7395\r"},
        {{"PUK2", [](TestableModem& m) { return m.DoEnterPUK2("1234"); }}, "AT+CPIN2=1234,7395\r"},
    };
}

TEST(PreparationTest, SingleCommandsSucceedOnlyOnOK) {
    struct Answer {
        std::string text;  // empty: the modem stays silent
        std::uint32_t code;
    };
    const Answer answers[] = {
        {kError, atsms::ERR_MODEM_ANSWER_ERROR},
        {"+CME ERROR: 16\r\n", atsms::ERR_CME_BASE + 16},
        {"+CMS ERROR: 310\r\n", atsms::ERR_CMS_BASE + 310},
        {"+CPIN: SIM PUK2\r\n", atsms::ERR_ENTER_PUK2},
        {"", atsms::ERR_COMPORT_TIMEOUT},
    };
    for (const auto& [op, command] : SingleCommandOperations()) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(op.name) + " answered " + a.text);
            ModemHarness h;
            ASSERT_TRUE(h.Connect());
            Script(*h.fake, {{command, a.text}});
            EXPECT_FALSE(op.call(h.modem));
            EXPECT_EQ(h.modem.GetLastError(), a.code);
        }
    }
}

TEST(PreparationTest, SimCodePauseComesBeforeTheAnswerTimeLimit) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.modem.SetReadTimeout(2000);
    // The answer comes 6.5 s after the command: within the limit only when the limit
    // starts after the 5 s pause.
    h.fake->Echo("AT+CPIN2=1234\r", kOK, 6500);
    EXPECT_TRUE(h.modem.DoEnterPIN2("1234"));
    EXPECT_EQ(h.clock->FixedPauses(), std::vector<std::uint32_t>{5000});
}

// Every operation that talks to the modem, as a success flag (texts: not empty).
std::vector<Operation> AllOperations() {
    std::vector<Operation> ops;
    for (const auto& entry : SingleCommandOperations()) {
        ops.push_back(entry.first);
    }
    ops.push_back({"PIN", [](TestableModem& m) { return m.DoEnterPIN("1234"); }});
    ops.push_back({"centre", [](TestableModem& m) { return m.DoEnterServiceCenterAddress("+1"); }});
    ops.push_back(
        {"manufacturer", [](TestableModem& m) { return !m.GetModemManufacturer().empty(); }});
    ops.push_back({"model", [](TestableModem& m) { return !m.GetModemModel().empty(); }});
    return ops;
}

TEST(PreparationTest, ClosedPortFailsEveryOperationWithoutWritingOrWaiting) {
    for (const Operation& op : AllOperations()) {
        SCOPED_TRACE(op.name);
        ModemHarness h;  // never connected
        EXPECT_FALSE(op.call(h.modem));
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_COMPORT_NOT_AVAILABLE);
        EXPECT_TRUE(h.fake->Writes().empty());
        EXPECT_TRUE(h.clock->Sleeps().empty());
    }
}

TEST(PreparationTest, FailedWriteReadsNoAnswerAndSkipsThePause) {
    for (const Operation& op : AllOperations()) {
        SCOPED_TRACE(op.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.fake->failWrites = true;
        EXPECT_FALSE(op.call(h.modem));
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_COMPORT_WRITE);
        EXPECT_TRUE(h.clock->Sleeps().empty());
    }
}

TEST(PreparationTest, EnterPinActsOnEachSimState) {
    struct Case {
        const char* pin;
        std::string state;
        std::string pinAnswer;  // answer to "AT+CPIN=<pin>\r"; empty when none is sent
        bool result;
        std::uint32_t code;
        std::vector<std::uint32_t> pauses;
    };
    const std::vector<std::uint32_t> query = {1000};
    const std::vector<std::uint32_t> both = {1000, 5000};
    const std::uint32_t untouched = atsms::ERR_NONE_YET;
    const Case cases[] = {
        {"1234", Cpin("READY"), "", true, untouched, query},
        {"", Cpin("READY"), "", true, untouched, query},
        {"1234", Cpin("SIM PIN"), kOK, true, untouched, both},
        {"1234", Cpin("SIM PIN"), "+CME ERROR: 16\r\n", false, atsms::ERR_CME_BASE + 16, both},
        {"", Cpin("SIM PIN"), "", false, atsms::ERR_PIN_EMPTY, query},
        {nullptr, Cpin("SIM PIN"), "", false, atsms::ERR_PIN_EMPTY, query},
        {"1234", Cpin("SIM PUK"), "", false, atsms::ERR_ENTER_PUK, query},
        {"1234", Cpin("SIM PIN2"), "", false, atsms::ERR_ENTER_PIN2, query},
        {"1234", Cpin("SIM PUK2"), "", false, atsms::ERR_ENTER_PUK2, query},
        {"1234", Cpin("PH-SIM PIN"), "", false, untouched, query},
        {"1234", Cpin("PH-NET PIN"), "", false, untouched, query},
        {"1234", Cpin("BLOCKED"), "", false, untouched, query},
        {"1234", kError, "", false, atsms::ERR_MODEM_ANSWER_ERROR, query},
        {"1234", "+CME ERROR: 10\r\n", "", false, atsms::ERR_CME_BASE + 10, query},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state + " PIN " + (c.pin ? c.pin : "null"));
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        Dialogue d = {{"AT+CPIN?\r", c.state}};
        if (!c.pinAnswer.empty()) {
            d.push_back({std::string("AT+CPIN=") + c.pin + "\r", c.pinAnswer});
        }
        Script(*h.fake, d);
        EXPECT_EQ(h.modem.DoEnterPIN(c.pin), c.result);
        ExpectDialogueDone(h, d);
        EXPECT_EQ(h.modem.GetLastError(), c.code);
        EXPECT_EQ(h.clock->FixedPauses(), c.pauses);
        if (c.pauses == both) {
            EXPECT_GE(h.Elapsed(), 6000u);
        }
    }
}

TEST(PreparationTest, ServiceCentreFollowsTheNetworkTable) {
    const char* caller = "+421911111111";
    const std::string other = "421900000000";
    struct Case {
        const char* name;
        const char* address;
        Dialogue dialogue;
        bool result;
        std::uint32_t code;
    };
    const std::uint32_t untouched = atsms::ERR_NONE_YET;
    const Case cases[] = {
        {"23102 already set", caller, CentreStep("421903333000", "23102", nullptr), true,
         untouched},
        {"23101 already set", caller, CentreStep("421905303303", "23101", nullptr), true,
         untouched},
        {"23106 already set", caller, CentreStep("421949909909", "23106", nullptr), true,
         untouched},
        {"23102 other centre", caller, CentreStep(other, "23102", "+421903333000"), true,
         untouched},
        {"23101 other centre", caller, CentreStep(other, "23101", "+421905303303"), true,
         untouched},
        // The modem holds another table network's centre: still the wrong one.
        {"23106 with 23102's centre", caller, CentreStep("421903333000", "23106", "+421949909909"),
         true, untouched},
        {"other network", caller, CentreStep("421903333000", "21901", caller), true, untouched},
        {"other network, empty address", "", CentreStep(other, "21901", ""), true, untouched},
        {"other network, null address", nullptr, CentreStep(other, "21901", ""), true, untouched},
        // Failed queries only mean the caller's address is written; their codes stay.
        {"operator selection refused",
         caller,
         {{"AT+CSCA?\r", Csca("421903333000")},
          {"AT+COPS=0,2\r", kError},
          {std::string("AT+CSCA=") + caller + "\r", kOK}},
         true,
         atsms::ERR_MODEM_ANSWER_ERROR},
        {"operator query silent",
         caller,
         {{"AT+CSCA?\r", Csca(other)},
          {"AT+COPS=0,2\r", kOK},
          {"AT+COPS?\r", ""},
          {std::string("AT+CSCA=") + caller + "\r", kOK}},
         true,
         atsms::ERR_COMPORT_TIMEOUT},
        {"centre query refused on 23101",
         caller,
         {{"AT+CSCA?\r", kError},
          {"AT+COPS=0,2\r", kOK},
          {"AT+COPS?\r", Cops("23101")},
          {"AT+CSCA=+421905303303\r", kOK}},
         true,
         atsms::ERR_MODEM_ANSWER_ERROR},
        {"address refused",
         caller,
         {{"AT+CSCA?\r", Csca(other)},
          {"AT+COPS=0,2\r", kOK},
          {"AT+COPS?\r", Cops("21901")},
          {std::string("AT+CSCA=") + caller + "\r", "+CMS ERROR: 330\r\n"}},
         false,
         atsms::ERR_CMS_BASE + 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        Script(*h.fake, c.dialogue);
        EXPECT_EQ(h.modem.DoEnterServiceCenterAddress(c.address), c.result);
        ExpectDialogueDone(h, c.dialogue);
        EXPECT_EQ(h.modem.GetLastError(), c.code);
        EXPECT_TRUE(h.clock->FixedPauses().empty());
    }
}

TEST(PreparationTest, ManufacturerAndModelAreTheFirstLineOfAnOKAnswer) {
    struct Case {
        const char* name;
        bool model;
        bool echo;
        std::string answer;
        std::string result;
        std::uint32_t code;
    };
    const std::uint32_t untouched = atsms::ERR_NONE_YET;
    const Case cases[] = {
        {"manufacturer", false, true, "SIEMENS\r\n\r\nOK\r\n", "SIEMENS", untouched},
        // "OK" inside a word is part of the name, not the final result.
        {"OK inside the name", false, true, "NOKIA\r\n\r\nOK\r\n", "NOKIA", untouched},
        // Echo off: the answer begins with the line break the echo would have been cut with.
        {"echo off", true, false, "\r\nMC35i\r\n\r\nOK\r\n", "MC35i", untouched},
        {"model", true, true, "TC35\r\n\r\nOK\r\n", "TC35", untouched},
        {"no information", true, true, kOK, "", untouched},
        {"error answer", true, true, kError, "", atsms::ERR_MODEM_ANSWER_ERROR},
        {"equipment error", false, true, "+CME ERROR: 100\r\n", "", atsms::ERR_CME_BASE + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        const std::string command = c.model ? "AT+CGMM\r" : "AT+CGMI\r";
        if (c.echo) {
            h.fake->Echo(command, c.answer);
        } else {
            h.fake->On(command, c.answer);
        }
        EXPECT_EQ(c.model ? h.modem.GetModemModel() : h.modem.GetModemManufacturer(), c.result);
        EXPECT_EQ(h.fake->WrittenCommands(), std::vector<std::string>{command});
        EXPECT_EQ(h.modem.GetLastError(), c.code);
        EXPECT_TRUE(h.clock->FixedPauses().empty());
    }
}

// Characters that would end the command line, chain another command onto it (";") or
// change what it says; each is put inside an otherwise good value.
const char kIntruders[] = {';', '\r', '\n', '\x1a', '\x1b', '\x7f', '\x01',
                           ' ', ',',  '"',  '+',    '=',    'A',    '\xE9'};

std::string WithIntruder(char c) {
    return std::string("12") + c + "34";
}

std::string Printable(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F ? std::string(1, c) : "code " + std::to_string(u);
}

TEST(PreparationTest, SimCodeThatIsNotDigitsWritesNothing) {
    using Call = bool (*)(TestableModem&, const char*);
    const std::pair<const char*, Call> ops[] = {
        {"PIN2", [](TestableModem& m, const char* v) { return m.DoEnterPIN2(v); }},
        {"PUK", [](TestableModem& m, const char* v) { return m.DoEnterPUK(v); }},
        {"PUK2", [](TestableModem& m, const char* v) { return m.DoEnterPUK2(v); }},
        {"new PIN with PUK",
         [](TestableModem& m, const char* v) {
             m.SetNewPIN(v);
             return m.DoEnterPUK("12345678");
         }},
        {"new PIN with PUK2",
         [](TestableModem& m, const char* v) {
             m.SetNewPIN(v);
             return m.DoEnterPUK2("12345678");
         }},
    };
    std::vector<std::string> values;
    for (const char bad : kIntruders) {
        values.push_back(WithIntruder(bad));
    }
    values.push_back("1234;+CMGD=1,4");
    values.push_back("\"1234\"");
    for (const auto& [name, call] : ops) {
        for (const std::string& value : values) {
            SCOPED_TRACE(std::string(name) + " " + value);
            ModemHarness h;
            ASSERT_TRUE(h.Connect());
            EXPECT_FALSE(call(h.modem, value.c_str()));
            EXPECT_TRUE(h.fake->Writes().empty());
            EXPECT_TRUE(h.clock->Sleeps().empty());
            EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT);
        }
    }
}

TEST(PreparationTest, PinThatIsNotDigitsFailsOnlyWhenThePinIsSent) {
    for (const char bad : kIntruders) {
        SCOPED_TRACE(Printable(bad));
        const std::string pin = WithIntruder(bad);
        {
            ModemHarness h;
            ASSERT_TRUE(h.Connect());
            Script(*h.fake, {{"AT+CPIN?\r", Cpin("SIM PIN")}});
            EXPECT_FALSE(h.modem.DoEnterPIN(pin.c_str()));
            EXPECT_EQ(h.fake->WrittenCommands(), std::vector<std::string>{"AT+CPIN?\r"});
            EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT);
        }
        {
            ModemHarness h;
            ASSERT_TRUE(h.Connect());
            Script(*h.fake, {{"AT+CPIN?\r", Cpin("READY")}});
            EXPECT_TRUE(h.modem.DoEnterPIN(pin.c_str()));
            EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_NONE_YET);
        }
    }
}

TEST(PreparationTest, MalformedAddressFailsOnlyWhenTheAddressIsSent) {
    const std::string other = "421900000000";
    std::vector<std::string> addresses = {"+4917;+CMGD=1,4",
                                          "\"+4917\";+CMGD=1,4",
                                          "\"+4917\",145;+CMGD=1,4",
                                          "\"+4917\",1450",
                                          "\"+4917\",",
                                          "+4917,145",
                                          "\"+4917",
                                          " +4917"};
    for (const char bad : kIntruders) {
        if (bad != '+') {
            addresses.push_back("+4219" + WithIntruder(bad));
        }
    }
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        struct Case {
            Dialogue dialogue;
            bool result;
            std::uint32_t code;
        };
        const Case cases[] = {
            {CentreStep(other, "21901", nullptr), false, atsms::ERR_INVALID_ARGUMENT},
            {CentreStep(other, "23101", "+421905303303"), true, atsms::ERR_NONE_YET},
            {CentreStep("421903333000", "23102", nullptr), true, atsms::ERR_NONE_YET},
        };
        for (const Case& c : cases) {
            ModemHarness h;
            ASSERT_TRUE(h.Connect());
            Script(*h.fake, c.dialogue);
            EXPECT_EQ(h.modem.DoEnterServiceCenterAddress(address.c_str()), c.result);
            ExpectDialogueDone(h, c.dialogue);
            EXPECT_EQ(h.modem.GetLastError(), c.code);
        }
    }
}

TEST(PreparationTest, AddressInEachAcceptedFormIsWrittenAsGiven) {
    for (const char* address : {"+491710760000", "0171076", "\"+491710760000\",145",
                                "\"0171076\",129", "\"+491710760000\"", ""}) {
        SCOPED_TRACE(address);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        const Dialogue d = CentreStep("421900000000", "21901", address);
        Script(*h.fake, d);
        EXPECT_TRUE(h.modem.DoEnterServiceCenterAddress(address));
        ExpectDialogueDone(h, d);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_NONE_YET);
    }
}

// The preparation is private: it is reached through the reading and sending operations that
// run it while the modem is not ready.

TEST(PreparationTest, PreparationRunsTheSixStepsInOrderWithTheStoredSettings) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.modem.SetPIN("1111");
    h.modem.SetServiceCenterAddress("+421911111111");
    // A PIN given to DoEnterPIN is kept even when the SIM did not need it.
    Script(*h.fake, {{"AT+CPIN?\r", Cpin("READY")}});
    ASSERT_TRUE(h.modem.DoEnterPIN("2222"));
    h.fake->ClearObservations();
    h.clock->ClearSleeps();

    const Dialogue preparation = {{"ATZ\r", kOK},
                                  {"ATE1\r", kOK},
                                  {"AT+CMEE=1\r", kOK},
                                  {"AT+CPIN?\r", Cpin("SIM PIN")},
                                  {"AT+CPIN=2222\r", kOK},
                                  {"AT+CMGF=0\r", kOK},
                                  {"AT+CSCA?\r", Csca("421900000000")},
                                  {"AT+COPS=0,2\r", kOK},
                                  {"AT+COPS?\r", Cops("21901")},
                                  {"AT+CSCA=+421911111111\r", kOK}};
    Script(*h.fake, preparation + Dialogue{{"AT+CMGL=4\r", kOK}});
    EXPECT_EQ(h.modem.DoReadSMS(), 255);
    std::vector<std::string> written = h.fake->WrittenCommands();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), "AT+CMGL=4\r");
    written.pop_back();
    EXPECT_EQ(written, Commands(preparation));
    // The PIN query and the PIN; what the listing waits is its own business.
    const std::vector<std::uint32_t> pauses = h.clock->FixedPauses();
    ASSERT_GE(pauses.size(), 2u);
    EXPECT_EQ(std::vector<std::uint32_t>(pauses.begin(), pauses.begin() + 2),
              (std::vector<std::uint32_t>{1000, 5000}));
}

TEST(PreparationTest, PreparationStopsAtTheFirstFailingStep) {
    const Dialogue steps = Preparation("421900000000", "21901", "+421911111111");
    // Index of the command whose refusal fails each step; the centre step fails only on
    // its last command.
    struct Case {
        const char* step;
        std::ptrdiff_t failingCommand;
        bool pinStep;
    };
    const Case cases[] = {
        {"reset", 0, false}, {"echo", 1, false},   {"errors", 2, false},
        {"PIN", 3, true},    {"format", 4, false}, {"centre", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Dialogue attempt(steps.begin(), steps.begin() + c.failingCommand + 1);
        attempt.back().answer = kError;
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress("+421911111111");
        // A failed PIN ends sending at once; any other step is retried in the next attempt.
        const Dialogue expected = c.pinStep ? attempt : attempt + attempt;
        Script(*h.fake, expected);
        EXPECT_EQ(h.modem.DoSendSMS("+421900123456", "hi", false, 2), -1);
        ExpectDialogueDone(h, expected);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_MODEM_ANSWER_ERROR);
    }
}

TEST(PreparationTest, NetworkCentreIsKeptForTheNextPreparation) {
    const std::string tooLong(161, 'a');
    struct Case {
        const char* name;
        Dialogue first;
        const char* secondWrites;
    };
    const Case cases[] = {
        {"replaced on 23101", Preparation("421900000000", "23101", "+421905303303"),
         "+421905303303"},
        {"already set on 23102", Preparation("421903333000", "23102", nullptr), "+421911111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress("+421911111111");
        // A text too long to send fails each attempt after its preparation, so the second
        // attempt prepares again, on a network outside the table.
        const Dialogue expected = c.first + Preparation("421900000000", "21901", c.secondWrites);
        Script(*h.fake, expected);
        EXPECT_EQ(h.modem.DoSendSMS("+421900123456", tooLong.c_str(), false, 2), -1);
        ExpectDialogueDone(h, expected);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_SMS_TOO_LONG);
    }
}

TEST(PreparationTest, MalformedStoredSettingsStopThePreparation) {
    for (const char* pin : {"1234\rAT+CMGD=1,4", "1234;+CMGD=1,4"}) {
        SCOPED_TRACE(pin);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.modem.SetPIN(pin);
        const Dialogue expected = {
            {"ATZ\r", kOK}, {"ATE1\r", kOK}, {"AT+CMEE=1\r", kOK}, {"AT+CPIN?\r", Cpin("SIM PIN")}};
        Script(*h.fake, expected);
        // A refused PIN counts as a failed PIN step: no second attempt.
        EXPECT_EQ(h.modem.DoSendSMS("+421900123456", "hi", false, 3), -1);
        ExpectDialogueDone(h, expected);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT);
    }
    for (const char* address : {"+42190\x1a", "+4917;+CMGD=1,4"}) {
        SCOPED_TRACE(address);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress(address);
        const Dialogue expected = Preparation("421900000000", "21901", nullptr);
        Script(*h.fake, expected);
        EXPECT_EQ(h.modem.DoReadSMS(), -1);
        ExpectDialogueDone(h, expected);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT);
    }
}

// The preparation up to the SIM's request for its PIN, and the whole preparation on a SIM
// that asks for the PIN and takes it.
Dialogue UpToThePinRequest() {
    return {{"ATZ\r", kOK}, {"ATE1\r", kOK}, {"AT+CMEE=1\r", kOK}, {"AT+CPIN?\r", Cpin("SIM PIN")}};
}
Dialogue PreparationEnteringThePin(const std::string& pin) {
    return UpToThePinRequest() + Dialogue{{"AT+CPIN=" + pin + "\r", kOK}, {"AT+CMGF=0\r", kOK}} +
           CentreStep("421900000000", "21901", "");
}

std::size_t PinEntries(const ModemHarness& h, const std::string& pin) {
    std::size_t n = 0;
    for (const std::string& command : h.fake->WrittenCommands()) {
        if (command == "AT+CPIN=" + pin + "\r") {
            ++n;
        }
    }
    return n;
}

// How the SIM refuses the PIN: at once, or by asking for it again at the next preparation
// after an answer that says nothing clear (an empty answer: none comes).
struct Refusal {
    const char* name;
    std::string answer;
    std::uint32_t firstCode;
    bool askedAgain;
};
const Refusal kRefusals[] = {
    {"wrong password", "+CME ERROR: 16\r\n", atsms::ERR_CME_BASE + 16, false},
    {"error answer", kError, atsms::ERR_MODEM_ANSWER_ERROR, true},
    {"no answer", "", atsms::ERR_COMPORT_TIMEOUT, true},
};

// Lets the SIM refuse PIN 1234 in a send, then checks the preparations that follow.
void RefuseThePin(ModemHarness& h, const Refusal& r) {
    h.modem.SetPIN("1234");
    const Dialogue first = UpToThePinRequest() + Dialogue{{"AT+CPIN=1234\r", r.answer}};
    Script(*h.fake, first);
    EXPECT_EQ(h.modem.DoSendSMS("+421900123456", "hi", false, 3), -1);
    EXPECT_EQ(h.modem.GetLastError(), r.firstCode);
    if (r.askedAgain) {
        // The SIM still wants its PIN: the one given counts as refused and is not sent.
        Script(*h.fake, UpToThePinRequest());
        EXPECT_EQ(h.modem.DoReadSMS(), -1);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_PIN_REFUSED);
    }
    EXPECT_EQ(PinEntries(h, "1234"), 1u);
}

TEST(PreparationTest, RefusedPinIsNotEnteredAgainBySendsOrReads) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        RefuseThePin(h, r);
        // Each preparation stops where the SIM asks for the PIN, and a send makes no
        // further attempt.
        for (int round = 0; round < 2; ++round) {
            Script(*h.fake, UpToThePinRequest());
            EXPECT_EQ(h.modem.DoSendSMS("+421900123456", "hi", false, 3), -1);
            EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_PIN_REFUSED);
            Script(*h.fake, UpToThePinRequest());
            EXPECT_EQ(h.modem.DoReadSMS(), -1);
            EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_PIN_REFUSED);
        }
        EXPECT_TRUE(h.fake->Unexpected().empty());
        EXPECT_EQ(h.fake->PendingExpectations(), 0u);
        EXPECT_EQ(PinEntries(h, "1234"), 1u);
    }
}

TEST(PreparationTest, RefusalOutlivesDisconnectAndConnect) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        RefuseThePin(h, r);
        ASSERT_TRUE(h.modem.Disconnect());
        ASSERT_TRUE(h.Connect());
        Script(*h.fake, UpToThePinRequest());
        EXPECT_EQ(h.modem.DoReadSMS(), -1);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_PIN_REFUSED);
        EXPECT_EQ(h.fake->WrittenCommands(), Commands(UpToThePinRequest()));
    }
}

TEST(PreparationTest, SimUnlockedMeanwhileNeedsNoPinAndKeepsTheRefusal) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        RefuseThePin(h, r);
        // Unlocked by a PUK: the preparation goes on without a PIN.
        Script(*h.fake, {{"AT+CPIN=12345678,7395\r", kOK}});
        ASSERT_TRUE(h.modem.DoEnterPUK("12345678"));
        const Dialogue unlocked =
            Preparation("421900000000", "21901", "") + Dialogue{{"AT+CMGL=4\r", kOK}};
        Script(*h.fake, unlocked);
        EXPECT_EQ(h.modem.DoReadSMS(), 255);
        // Once the SIM asks for its PIN again (a restart), the stored one is still refused.
        // A text too long to send fails before anything is written and leaves the modem to
        // be prepared again.
        const std::string tooLong(161, 'a');
        EXPECT_EQ(h.modem.DoSendSMS("+421900123456", tooLong.c_str(), false, 1), -1);
        h.fake->ClearObservations();
        Script(*h.fake, UpToThePinRequest());
        EXPECT_EQ(h.modem.DoReadSMS(), -1);
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_PIN_REFUSED);
        EXPECT_EQ(h.fake->WrittenCommands(), Commands(UpToThePinRequest()));
    }
}

TEST(PreparationTest, PinGivenAgainByTheApplicationIsEnteredAgain) {
    struct Lift {
        const char* name;
        std::string pin;  // the PIN the next preparation enters
        bool explicitEntry;
    };
    const Lift lifts[] = {
        {"SetPIN with the same PIN", "1234", false},
        {"SetPIN with another PIN", "4321", false},
        {"DoEnterPIN with the same PIN", "1234", true},
    };
    for (const Refusal& r : kRefusals) {
        for (const Lift& l : lifts) {
            SCOPED_TRACE(std::string(r.name) + ", " + l.name);
            ModemHarness h;
            ASSERT_TRUE(h.Connect());
            RefuseThePin(h, r);
            h.fake->ClearObservations();
            Dialogue expected;
            if (l.explicitEntry) {
                expected = {{"AT+CPIN?\r", Cpin("SIM PIN")}, {"AT+CPIN=" + l.pin + "\r", kOK}};
                Script(*h.fake, expected);
                EXPECT_TRUE(h.modem.DoEnterPIN(l.pin.c_str()));
            } else {
                h.modem.SetPIN(l.pin.c_str());
                expected = PreparationEnteringThePin(l.pin) + Dialogue{{"AT+CMGL=4\r", kOK}};
                Script(*h.fake, expected);
                EXPECT_EQ(h.modem.DoReadSMS(), 255);
            }
            ExpectDialogueDone(h, expected);
            EXPECT_EQ(PinEntries(h, l.pin), 1u);
        }
    }
}

TEST(PreparationTest, AcceptedPinIsEnteredAgainWhenTheSimAsksForItLater) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.modem.SetPIN("1234");
    // A text too long to send fails after the preparation, so the next call prepares again;
    // meanwhile the modem was restarted and its SIM asks for the PIN once more.
    const std::string tooLong(161, 'a');
    const Dialogue expected = PreparationEnteringThePin("1234") + PreparationEnteringThePin("1234");
    Script(*h.fake, expected);
    EXPECT_EQ(h.modem.DoSendSMS("+421900123456", tooLong.c_str(), false, 1), -1);
    EXPECT_EQ(h.modem.DoSendSMS("+421900123456", tooLong.c_str(), false, 1), -1);
    ExpectDialogueDone(h, expected);
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_SMS_TOO_LONG);
}

TEST(PreparationTest, DoPrepareModemRunsThePreparationEvenWhenReady) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    const Dialogue preparation = Preparation("421900000000", "21901", "");
    const Dialogue listing = {{"AT+CMGL=4\r", kOK}};
    // Ready after a read, it prepares again when asked (a modem reconnected meanwhile), and
    // the read after it goes straight to the listing.
    const Dialogue expected = preparation + listing + preparation + listing;
    Script(*h.fake, expected);
    EXPECT_EQ(h.modem.DoReadSMS(), 255);
    EXPECT_TRUE(h.modem.DoPrepareModem());
    EXPECT_EQ(h.modem.DoReadSMS(), 255);
    ExpectDialogueDone(h, expected);
}

TEST(PreparationTest, FailedDoPrepareModemLeavesTheModemToBePreparedAgain) {
    const Dialogue steps = Preparation("421900000000", "21901", "");
    struct Case {
        const char* step;
        std::ptrdiff_t failingCommand;
        std::string answer;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"reset refused", 0, kError, atsms::ERR_MODEM_ANSWER_ERROR},
        {"PIN step silent", 3, "", atsms::ERR_COMPORT_TIMEOUT},
        {"centre refused", 8, "+CME ERROR: 10\r\n", atsms::ERR_CME_BASE + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        Dialogue failing(steps.begin(), steps.begin() + c.failingCommand + 1);
        failing.back().answer = c.answer;
        const Dialogue expected = failing + steps + Dialogue{{"AT+CMGL=4\r", kOK}};
        Script(*h.fake, expected);
        EXPECT_FALSE(h.modem.DoPrepareModem());
        EXPECT_EQ(h.modem.GetLastError(), c.code);
        EXPECT_EQ(h.modem.DoReadSMS(), 255);
        ExpectDialogueDone(h, expected);
    }
}

TEST(PreparationTest, DoPrepareModemAfterReconnectKeepsTheRefusal) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.modem.SetPIN("1234");
        Script(*h.fake, UpToThePinRequest() + Dialogue{{"AT+CPIN=1234\r", r.answer}});
        EXPECT_FALSE(h.modem.DoPrepareModem());
        EXPECT_EQ(h.modem.GetLastError(), r.firstCode);
        // Connecting forgets the fake's observations, so the entries are counted per round.
        std::size_t entries = PinEntries(h, "1234");
        for (int reconnect = 0; reconnect < 2; ++reconnect) {
            ASSERT_TRUE(h.modem.Disconnect());
            ASSERT_TRUE(h.Connect());
            Script(*h.fake, UpToThePinRequest());
            EXPECT_FALSE(h.modem.DoPrepareModem());
            EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_PIN_REFUSED);
            EXPECT_TRUE(h.fake->Unexpected().empty());
            EXPECT_EQ(h.fake->PendingExpectations(), 0u);
            entries += PinEntries(h, "1234");
        }
        EXPECT_EQ(entries, 1u);
    }
}

}  // namespace

// The opt-ins of programs without a service centre of their own: no AT+CSCA nor AT+COPS is
// written, whatever form the modem keeps its centre in; the GSM character set is set where
// the modem takes it, else read; neither answer fails the preparation or changes the error
// cell.
TEST(PreparationTest, KeptServiceCentreAndCharacterSetOptIns) {
    const Dialogue front = {{"ATZ\r", kOK},
                            {"ATE1\r", kOK},
                            {"AT+CMEE=1\r", kOK},
                            {"AT+CPIN?\r", Cpin("READY")},
                            {"AT+CMGF=0\r", kOK}};
    const struct {
        const char* name;
        Dialogue characterSet;
        const char* expected;
    } cases[] = {
        {"GSM taken", {{"AT+CSCS=\"GSM\"\r", kOK}}, "GSM"},
        {"GSM refused, UCS2 in use",
         {{"AT+CSCS=\"GSM\"\r", "+CME ERROR: 4\r\n"},
          {"AT+CSCS?\r", "+CSCS: \"UCS2\"\r\n\r\nOK\r\n"}},
         "UCS2"},
        {"neither answered", {{"AT+CSCS=\"GSM\"\r", kError}, {"AT+CSCS?\r", kError}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        EXPECT_FALSE(h.modem.GetKeepModemServiceCenter());
        h.modem.SetKeepModemServiceCenter(true);
        h.modem.SetPrepareCharacterSet(true);
        EXPECT_TRUE(h.modem.GetKeepModemServiceCenter());
        const std::uint32_t before = h.modem.GetLastError();
        const Dialogue expected = front + c.characterSet + Dialogue{{"AT+CMGL=4\r", kOK}};
        Script(*h.fake, expected);
        EXPECT_EQ(h.modem.DoReadSMS(), 255);
        ExpectDialogueDone(h, expected);
        EXPECT_EQ(h.modem.GetCharacterSet(), c.expected);
        EXPECT_EQ(h.modem.GetLastError(), before);
    }
}

// Off again, the centre step comes back as the default preparation has it.
TEST(PreparationTest, KeepingTheCentreSwitchedOffWritesItAgain) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.modem.SetKeepModemServiceCenter(true);
    h.modem.SetKeepModemServiceCenter(false);
    const Dialogue expected =
        Preparation("421900000000", "21901", "") + Dialogue{{"AT+CMGL=4\r", kOK}};
    Script(*h.fake, expected);
    EXPECT_EQ(h.modem.DoReadSMS(), 255);
    ExpectDialogueDone(h, expected);
    EXPECT_EQ(h.modem.GetCharacterSet(), "");
}
