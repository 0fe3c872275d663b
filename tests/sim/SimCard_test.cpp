#include "sim/SimCard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace atsms::sim {
namespace {

const std::optional<std::string> kNone;

TEST(SimCard, ThreeWrongPinsAskForThePuk) {
    SimCard sim(SimCodes{}, SimState::SimPin);
    EXPECT_EQ(sim.EnterCpin("0000", kNone), 16);
    EXPECT_EQ(sim.EnterCpin("0000", kNone), 16);
    EXPECT_EQ(sim.State(), SimState::SimPin);
    EXPECT_EQ(sim.EnterCpin("0000", kNone), 16);
    EXPECT_EQ(sim.State(), SimState::SimPuk);
    EXPECT_EQ(sim.EnterCpin("1234", kNone), 50);  // the right PIN no longer helps
}

TEST(SimCard, ARightPinResetsTheCount) {
    SimCard sim(SimCodes{}, SimState::SimPin);
    sim.EnterCpin("0000", kNone);
    sim.EnterCpin("0000", kNone);
    EXPECT_EQ(sim.EnterCpin("1234", kNone), 0);
    EXPECT_EQ(sim.State(), SimState::Ready);
    EXPECT_EQ(sim.PinTriesLeft(), SimCard::kPinTries);
    EXPECT_EQ(sim.EnterCpin("1234", kNone), 3);  // nothing to enter when ready
}

TEST(SimCard, PukSetsTheNewPinAndTenWrongOnesBlock) {
    SimCard sim(SimCodes{}, SimState::SimPuk);
    EXPECT_EQ(sim.EnterCpin("12345678", std::string("4321")), 0);
    EXPECT_EQ(sim.State(), SimState::Ready);
    EXPECT_EQ(sim.Codes().pin, "4321");

    SimCard other(SimCodes{}, SimState::SimPuk);
    for (int i = 0; i < SimCard::kPukTries; ++i) {
        EXPECT_EQ(other.EnterCpin("00000000", std::string("1")), 16);
    }
    EXPECT_EQ(other.State(), SimState::Blocked);
    EXPECT_EQ(other.EnterCpin("12345678", std::string("1")), 13);
    EXPECT_EQ(other.CmeErrorWhileLocked(), 13);
}

TEST(SimCard, Pin2AndPuk2) {
    SimCard sim(SimCodes{}, SimState::SimPin2);
    EXPECT_EQ(sim.CmeErrorWhileLocked(), 17);
    EXPECT_EQ(sim.EnterCpin2("5678", kNone), 0);
    EXPECT_EQ(sim.State(), SimState::Ready);
    // PIN2 can be checked while ready; three wrong ones ask for PUK2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sim.EnterCpin2("0000", kNone), 16);
    }
    EXPECT_EQ(sim.State(), SimState::SimPuk2);
    EXPECT_EQ(sim.CmeErrorWhileLocked(), 18);
    EXPECT_EQ(sim.EnterCpin("87654321", std::string("1111")), 0);  // AT+CPIN serves PUK2 too
    EXPECT_EQ(sim.Codes().pin2, "1111");
}

TEST(SimCard, LockedStatesNameTheirCode) {
    EXPECT_EQ(SimCard(SimCodes{}, SimState::SimPin).CmeErrorWhileLocked(), 11);
    EXPECT_EQ(SimCard(SimCodes{}, SimState::SimPuk).CmeErrorWhileLocked(), 12);
    EXPECT_EQ(SimCard(SimCodes{}, SimState::Ready).CmeErrorWhileLocked(), 0);
    EXPECT_EQ(SimCard(SimCodes{}, SimState::SimPin).EnterCpin2("5678", kNone), 11);
}

TEST(SimCard, StateNames) {
    EXPECT_EQ(ParseSimState("sim_puk"), SimState::SimPuk);
    EXPECT_EQ(ParseSimState("SIM PIN2"), SimState::SimPin2);
    EXPECT_EQ(ParseSimState("ready"), SimState::Ready);
    EXPECT_FALSE(ParseSimState("PH-SIM PIN").has_value());
    EXPECT_STREQ(SimStateName(SimState::SimPuk2), "SIM PUK2");
}

TEST(SimCard, PowerOnAsksForThePinOnlyWithAPinLock) {
    struct Case {
        SimState initial;
        bool unlock;  // the PIN (PIN2) entered before the power cycle
        SimState afterPowerOn;
    };
    const Case cases[] = {
        {SimState::Ready, false, SimState::Ready},
        {SimState::SimPin, false, SimState::SimPin},
        {SimState::SimPin, true, SimState::SimPin},
        {SimState::SimPuk, false, SimState::SimPuk},
        {SimState::SimPin2, true, SimState::Ready},
        {SimState::SimPin2, false, SimState::Ready},
        {SimState::SimPuk2, false, SimState::SimPuk2},
        {SimState::Blocked, false, SimState::Blocked},
    };
    for (const Case& c : cases) {
        SimCard sim(SimCodes{}, c.initial);
        if (c.unlock) {
            EXPECT_EQ(c.initial == SimState::SimPin ? sim.EnterCpin("1234", kNone)
                                                    : sim.EnterCpin2("5678", kNone),
                      0);
            EXPECT_EQ(sim.State(), SimState::Ready);
        }
        sim.PowerOn();
        EXPECT_EQ(sim.State(), c.afterPowerOn) << SimStateName(c.initial) << " " << c.unlock;
    }
}

}  // namespace
}  // namespace atsms::sim
