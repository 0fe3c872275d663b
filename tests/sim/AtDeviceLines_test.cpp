#include <gtest/gtest.h>

#include <string>

#include "SimModem.h"
#include "sim/AtInterpreter.h"
#include "sim/DeviceProfiles.h"

namespace atsms::sim::test {
namespace {

using std::chrono::milliseconds;

ModemConfig ConfigOf(const char* profile) {
    ModemConfig config;
    config.UseDevice(*FindDeviceProfile(profile));
    return config;
}

std::string Framed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\r\n" + line + "\r\n";
    }
    return text;
}

TEST(SimAtDeviceLines, StartUpLinesFollowTheFirstAnswerAfterPowerOnAndPlugging) {
    for (const char* profile : {"simcom", "quectel"}) {
        Modem modem(ConfigOf(profile));
        const std::string lines = Framed(FindDeviceProfile(profile)->bootLines);
        ASSERT_FALSE(lines.empty()) << profile;
        EXPECT_EQ(modem.Say("\x1B\r"), "\x1B\r") << profile;  // no AT: no answer, no lines yet
        EXPECT_EQ(modem.Say("ATE0\r"), "ATE0\r" + std::string(kOk) + lines) << profile;
        EXPECT_EQ(modem.Say("AT\r"), kOk) << profile;
        modem.at.Unplug();
        modem.at.Plug();
        EXPECT_EQ(modem.Say("AT\r"), "AT\r" + std::string(kOk) + lines) << profile;
    }
}

TEST(SimAtDeviceLines, PeriodicLinesComeWhenDueOneAtATime) {
    Modem modem(ConfigOf("huawei"));
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.at.NextEvent(), std::optional<Micros>(milliseconds(800)));
    modem.clock.Advance(milliseconds(799));
    EXPECT_EQ(modem.at.Tick(), "");
    modem.clock.Advance(milliseconds(1));
    EXPECT_EQ(modem.at.Tick(), "\r\n^RSSI:14\r\n");
    // Long unattended: each line once, not the backlog.
    modem.clock.Advance(milliseconds(10000));
    EXPECT_EQ(modem.at.Tick(), Framed({"^RSSI:14", "^HCSQ:\"LTE\",50,43,162,26",
                                       "^BOOT:20952985,0,0,0,72", "^MODE:5,4"}));
    EXPECT_EQ(modem.at.NextEvent(), std::optional<Micros>(milliseconds(10800 + 800)));
}

TEST(SimAtDeviceLines, TheSwitchTurnsPeriodicAndInsideLinesOffAndOn) {
    Modem modem(ConfigOf("huawei"));
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT^CURC?\r"), "\r\n^CURC: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT^CURC=0\r"), kOk);
    EXPECT_EQ(modem.at.NextEvent(), std::nullopt);
    modem.clock.Advance(milliseconds(5000));
    EXPECT_EQ(modem.at.Tick(), "");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(modem.Say("AT+CSQ\r"), "\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
    }
    EXPECT_EQ(modem.Say("AT^CURC=1\r"), kOk);
    EXPECT_EQ(modem.at.NextEvent(), std::optional<Micros>(milliseconds(5800)));
    EXPECT_EQ(modem.Say("AT^CURC=2\r"), kError);
}

TEST(SimAtDeviceLines, OtherFamiliesRefuseTheSwitchAndSendNoLinesOfTheirOwn) {
    Modem modem;
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT^CURC=0\r"), kError);
    EXPECT_EQ(modem.at.NextEvent(), std::nullopt);
    EXPECT_EQ(modem.Say("AT+CSQ\r"), "\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+CSQ\r"), "\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
}

}  // namespace
}  // namespace atsms::sim::test
