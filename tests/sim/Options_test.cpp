#include "sim/Options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace atsms::sim {
namespace {

ParseResult Parse(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
    return ParseOptions(args, o, error);
}

TEST(SimOptions, DefaultsAreASafeNetworkAndAReadySim) {
    SimOptions o;
    std::string error;
    ASSERT_EQ(Parse({}, o, error), ParseResult::Run);
    // Not one of the three networks for which the library swaps the service centre.
    EXPECT_EQ(o.modem.operatorNumeric, "26201");
    EXPECT_EQ(o.modem.ownNumber, "+491710000001");
    EXPECT_EQ(o.modem.simState, SimState::Ready);
    EXPECT_EQ(o.capacity, 20);
    EXPECT_EQ(o.modem.reportStorage, ReportStorage::WithMessages);
}

TEST(SimOptions, StoragesAndWhereReportsGo) {
    const std::pair<const char*, ReportStorage> cases[] = {{"SM", ReportStorage::Sm},
                                                           {"me", ReportStorage::Me},
                                                           {"SR", ReportStorage::Sr},
                                                           {"direct", ReportStorage::Direct}};
    for (const auto& [value, storage] : cases) {
        SimOptions o;
        std::string error;
        ASSERT_EQ(
            Parse({"--report-storage", value, "--me-capacity=7", "--sr-capacity", "3"}, o, error),
            ParseResult::Run)
            << error;
        EXPECT_EQ(o.modem.reportStorage, storage) << value;
        EXPECT_EQ(o.modem.meCapacity, 7);
        EXPECT_EQ(o.modem.srCapacity, 3);
    }
}

TEST(SimOptions, AProfileGivesItsDefaultsAndTheOtherOptionsChangeThem) {
    SimOptions o;
    std::string error;
    // The profile counts wherever it stands; an option before it still wins.
    ASSERT_EQ(
        Parse({"--model", "E173", "--unsolicited", "7:RING", "--profile", "huawei"}, o, error),
        ParseResult::Run)
        << error;
    EXPECT_EQ(o.modem.device.name, "huawei");
    EXPECT_EQ(o.modem.manufacturer, "huawei");
    EXPECT_EQ(o.modem.model, "E173");
    EXPECT_FALSE(o.modem.device.periodicLines.empty());
    ASSERT_EQ(o.unsolicited.size(), 1u);  // the device's own lines are the modem's, not these
    EXPECT_EQ(o.unsolicited[0].line, "RING");

    SimOptions plain;
    ASSERT_EQ(Parse({"--profile=generic"}, plain, error), ParseResult::Run) << error;
    EXPECT_EQ(plain.modem.model, "atsms-sim");
    EXPECT_TRUE(plain.unsolicited.empty());

    SimOptions bad;
    EXPECT_EQ(Parse({"--profile", "nokia"}, bad, error), ParseResult::Error);
    EXPECT_EQ(error,
              "--profile: expected one of generic, huawei, simcom, quectel, telit, oldphone, not "
              "\"nokia\"");
}

TEST(SimOptions, ReadsValuesInBothForms) {
    SimOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--pin", "4321", "--capacity=3", "--report-delay", "250", "--slow-line",
                     "--fail-send", "2:38", "--fail-send=4", "--unsolicited", "0.5:+CMTI: \"SM\",1",
                     "--sms", "+4930 hi there", "--sim-state=SIM_PUK", "--store",
                     "deliver-long MyBank a", "--store=deliver-ucs2 MyBank b"},
                    o, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(o.modem.codes.pin, "4321");
    EXPECT_EQ(o.modem.simState, SimState::SimPuk);  // an explicit state wins over --pin
    EXPECT_EQ(o.capacity, 3);
    EXPECT_EQ(o.modem.reportDelay, std::chrono::milliseconds(250));
    EXPECT_EQ(o.line.byteTime, Micros(1042));
    EXPECT_EQ(o.modem.failSends, (std::map<int, int>{{2, 38}, {4, 500}}));
    ASSERT_EQ(o.unsolicited.size(), 1u);
    EXPECT_EQ(o.unsolicited[0].interval, std::chrono::milliseconds(500));
    EXPECT_EQ(o.unsolicited[0].line, "+CMTI: \"SM\",1");
    EXPECT_EQ(o.messages, std::vector<std::string>{"+4930 hi there"});
    EXPECT_EQ(o.store,
              (std::vector<std::string>{"deliver-long MyBank a", "deliver-ucs2 MyBank b"}));
}

TEST(SimOptions, PinAloneMakesTheSimAskForIt) {
    SimOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--pin", "4321"}, o, error), ParseResult::Run);
    EXPECT_EQ(o.modem.simState, SimState::SimPin);
}

TEST(SimOptions, RefusesBadValues) {
    const std::vector<std::vector<std::string>> bad = {
        {"--capacity", "0"},        {"--capacity", "256"},
        {"--rssi", "40"},           {"--operator", "2620"},
        {"--own-number", "+49x"},   {"--fail-send", "0"},
        {"--unsolicited", "RING"},  {"--sim-state", "PH-SIM"},
        {"--delay", "-1"},          {"--link"},
        {"--frobnicate"},           {"--slow-line=0"},
        {"--report-storage", "MT"}, {"--me-capacity", "0"},
        {"--sr-capacity", "256"}};
    for (const std::vector<std::string>& args : bad) {
        SimOptions o;
        std::string error;
        EXPECT_EQ(Parse(args, o, error), ParseResult::Error) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(SimOptions, EveryOptionInTheHelpIsUnderstood) {
    std::string help = HelpText();
    std::set<std::string> names;
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", at + 2);
        names.insert(help.substr(at, end - at));
    }
    EXPECT_GE(names.size(), 35u);
    for (const std::string& name : names) {
        SimOptions o;
        std::string error;
        // A plausible value for each; only "unknown option" matters here.
        Parse({name, "1"}, o, error);
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace atsms::sim
