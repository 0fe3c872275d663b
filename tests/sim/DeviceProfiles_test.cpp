#include "sim/DeviceProfiles.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

// "hello" from +4930123456, 23 octets after the service-centre part.
const char kDeliver[] = "0791947101670000040A91940321436500005280312154008005E8329BFD06";

ModemConfig ConfigOf(const char* profile) {
    ModemConfig config;
    const DeviceProfile* device = FindDeviceProfile(profile);
    EXPECT_NE(device, nullptr) << profile;
    if (device != nullptr) {
        config.UseDevice(*device);
    }
    return config;
}

// A modem of the profile with echo off and its start-up lines already sent.
struct ProfileModem : Modem {
    explicit ProfileModem(const char* profile) : Modem(ConfigOf(profile)) { Say("ATE0\r"); }
};

struct ProfileCase {
    const char* name;
    const char* profile;
    bool storeDeliver;        // kDeliver stored in slot 1 first
    std::vector<Step> steps;  // each answer exactly
};

void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.name;
}

class SimDeviceProfiles : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(SimDeviceProfiles, AnswerAsTheirDevicesDo) {
    const ProfileCase& c = GetParam();
    ProfileModem modem(c.profile);
    if (c.storeDeliver) {
        modem.at.Incoming(kDeliver);
    }
    for (const Step& step : c.steps) {
        EXPECT_EQ(modem.Say(step.in), step.out) << "after " << step.in;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SimDeviceProfiles,
    ::testing::Values(
        ProfileCase{"GenericKeepsThe27005Forms",
                    "generic",
                    true,
                    {{"AT+CPMS=?\r",
                      "\r\n+CPMS: (\"SM\",\"ME\",\"SR\",\"MT\"),(\"SM\",\"ME\",\"MT\"),(\"SM\","
                      "\"ME\",\"MT\")\r\n\r\nOK\r\n"},
                     {"AT+CNMI=?\r", "\r\n+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)\r\n\r\nOK\r\n"},
                     {"AT+CMGR=1\r", std::string("\r\n+CMGR: 0,,23\r\n") + kDeliver + "\r\n" + kOk},
                     {"AT+CSCA?\r", "\r\n+CSCA: \"+491710760000\",145\r\n\r\nOK\r\n"},
                     {"AT+CMGS=19\r", "\r\n> "}}},
        ProfileCase{"HuaweiOffersAFlatListAndReadsOnlyMe",
                    "huawei",
                    false,
                    {{"AT+CPMS=?\r", "\r\n+CPMS: \"ME\",\"MT\",\"SM\"\r\n\r\nOK\r\n"},
                     {"AT+CPMS=\"SM\"\r", "\r\n+CMS ERROR: 302\r\n"},
                     {"AT+CPMS=\"ME\"\r",
                      "\r\n+CPMS: 0,30,0,35,0,5\r\n\r\n^RSSI:14\r\n" + std::string(kOk)},
                     {"AT+CPMS?\r",
                      "\r\n+CPMS: \"ME\",0,30,\"MT\",0,35,\"SM\",0,5\r\n" + std::string(kOk)}}},
        ProfileCase{"HuaweiPutsItsStatusLineInsideEverySecondAnswer",
                    "huawei",
                    false,
                    {{"AT+CSQ\r", "\r\n+CSQ: 20,99\r\n\r\nOK\r\n"},
                     {"AT\r", kOk},
                     {"AT+CGMI\r", "\r\nhuawei\r\n\r\n^RSSI:14\r\n\r\nOK\r\n"},
                     {"AT+CGMM\r", "\r\nE3372\r\n\r\nOK\r\n"}}},
        ProfileCase{
            "TelitQuotesTheEmptyAlpha",
            "telit",
            true,
            {{"AT+CMGR=1\r", std::string("\r\n+CMGR: 0,\"\",23\r\n") + kDeliver + "\r\n" + kOk},
             {"AT+CMGL=4\r", std::string("\r\n+CMGL: 1,1,\"\",23\r\n") + kDeliver + "\r\n" + kOk}}},
        ProfileCase{
            "OldPhoneReadsWithTheIndexFirstAndListsAsUsual",
            "oldphone",
            true,
            {{"AT+CMGR=1\r", std::string("\r\n+CMGR: 1,0,,23\r\n") + kDeliver + "\r\n" + kOk},
             {"AT+CMGL=4\r", std::string("\r\n+CMGL: 1,1,,23\r\n") + kDeliver + "\r\n" + kOk}}},
        ProfileCase{"OldPhoneHasNoReportStorageAndANarrowIndicationOffer",
                    "oldphone",
                    false,
                    {{"AT+CPMS=?\r",
                      "\r\n+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")\r\n\r\nOK\r\n"},
                     {"AT+CPMS=\"SR\"\r", "\r\n+CMS ERROR: 302\r\n"},
                     {"AT+CNMI=?\r", "\r\n+CNMI: (1,2),(0,1),(0),(0,1),(0)\r\n\r\nOK\r\n"},
                     {"AT+CNMI=2,1,0,2,0\r", "\r\n+CMS ERROR: 303\r\n"},
                     {"AT+CNMI=2,2,0,0,0\r", "\r\n+CMS ERROR: 303\r\n"},
                     {"AT+CNMI=2,1,0,1,0\r", kOk}}},
        ProfileCase{"OldPhoneWritesTheCentreInUcs2UntilTheCharacterSetIsSet",
                    "oldphone",
                    false,
                    {{"AT+CSCS?\r", "\r\n+CSCS: \"UCS2\"\r\n\r\nOK\r\n"},
                     {"AT+CSCA?\r",
                      "\r\n+CSCA: \"002B003400390031003700310030003700360030003000300030\",145\r\n"
                      "\r\nOK\r\n"},
                     {"AT+CSCA=\"002B0034003900310037\",145\r", kOk},
                     {"AT+CSCS=\"GSM\"\r", kOk},
                     {"AT+CSCA?\r", "\r\n+CSCA: \"+4917\",145\r\n\r\nOK\r\n"},
                     {"ATZ\r", kOk},  // echo on again
                     {"AT+CSCS?\r", "AT+CSCS?\r\r\n+CSCS: \"UCS2\"\r\n\r\nOK\r\n"}}},
        ProfileCase{
            "QuectelOffersSmAndMeWithoutReportStorage",
            "quectel",
            false,
            {{"AT+CPMS=?\r",
              "\r\n+CPMS: (\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\","
              "\"MT\")\r\n\r\nOK\r\n"},
             {"AT+CPMS=\"SR\"\r", "\r\n+CMS ERROR: 302\r\n"},
             {"AT+CPMS=\"ME\",\"ME\",\"ME\"\r", "\r\n+CPMS: 0,30,0,30,0,30\r\n\r\nOK\r\n"}}},
        ProfileCase{"SimcomPromptsRightAfterTheEchoAndOffersItsOwnStorages",
                    "simcom",
                    false,
                    {{"AT+CMGS=19\r", "> "},
                     {"\x1B", kOk},
                     {"ATE1\r", kOk},  // echoed from the next command on
                     {"AT+CMGS=19\r", "AT+CMGS=19\r> "},
                     {"\x1B", kOk},
                     {"AT+CPMS=\"SM_P\"\r", "AT+CPMS=\"SM_P\"\r\r\n+CMS ERROR: 302\r\n"}}}),
    CaseName<ProfileCase>);

TEST(SimDeviceProfiles, HuaweiAnnouncesWhatItReceivesInMe) {
    ProfileModem modem("huawei");
    EXPECT_EQ(modem.Say("AT+CNMI=2,1,0,2,0\r"), kOk);
    EXPECT_EQ(modem.at.IncomingText("+4930123", "hi"), "\r\n+CMTI: \"ME\",1\r\n");
    EXPECT_EQ(modem.at.IncomingStatusReport(7, 0, "+4930123"), "\r\n+CDSI: \"ME\",2\r\n");
    EXPECT_EQ(modem.at.Memory(MEM_ME).Used(), 2);
    EXPECT_EQ(modem.at.Memory(MEM_SM).Used(), 0);
}

TEST(SimDeviceProfiles, SimcomRefusesTheFirstTwoSendsAfterStart) {
    ProfileModem modem("simcom");
    auto send = [&modem] {
        EXPECT_EQ(modem.Say("AT+CMGS=19\r"), "> ");
        return modem.Say(std::string(kToSelf) + "\x1A");
    };
    EXPECT_EQ(send(), "\r\n+CMS ERROR: 500\r\n");
    EXPECT_EQ(send(), "\r\n+CMS ERROR: 500\r\n");
    EXPECT_EQ(send(), "\r\n+CMGS: 1\r\n\r\nOK\r\n");  // the refused ones took no reference
    modem.at.Unplug();
    modem.at.Plug();
    modem.Say("ATE0\r");
    EXPECT_EQ(send(), "\r\n+CMS ERROR: 500\r\n");
}

TEST(SimDeviceProfiles, EveryProfileCanBeFoundByItsName) {
    std::vector<std::string> names;
    for (const DeviceProfile& profile : DeviceProfiles()) {
        EXPECT_EQ(FindDeviceProfile(profile.name), &profile);
        names.push_back(profile.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"generic", "huawei", "simcom", "quectel", "telit",
                                               "oldphone"}));
    EXPECT_EQ(FindDeviceProfile("Huawei"), nullptr);
    EXPECT_EQ(DeviceProfileNames(), "generic, huawei, simcom, quectel, telit, oldphone");
}

TEST(SimDeviceProfiles, OfferedValuesJoinRunsOfThree) {
    EXPECT_EQ(OfferedValues({0, 1, 2, 3}), "(0-3)");
    EXPECT_EQ(OfferedValues({0, 1}), "(0,1)");
    EXPECT_EQ(OfferedValues({0, 2, 3, 4, 7}), "(0,2-4,7)");
    EXPECT_EQ(OfferedValues({1}), "(1)");
}

}  // namespace
}  // namespace atsms::sim::test
