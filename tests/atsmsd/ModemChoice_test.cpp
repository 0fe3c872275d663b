#include "atsmsd/ModemChoice.h"

#include <gtest/gtest.h>

#include "ZoneScope.h"

namespace atsms::smsd {
namespace {

// 2027-01-15T08:00:00Z, a Friday.
constexpr std::int64_t kNow = 1'800'000'000'000;
constexpr std::int64_t kHour = 3'600'000;

TEST(FindRoute, TheLongestPrefixAsWritten) {
    const std::vector<Route> routes = {{"+44", {"b", "c"}}, {"+4420", {"c"}}, {"07", {"a"}}};
    struct Case {
        const char* number;
        const char* prefix;  // nullptr: no route
    };
    const Case cases[] = {
        {"+442071234567", "+4420"}, {"+447700900123", "+44"}, {"07700900123", "07"},
        {"+4930123456", nullptr},   {"0044207123", nullptr},  {"+4", nullptr},
    };
    for (const Case& c : cases) {
        const Route* route = FindRoute(routes, c.number);
        if (c.prefix == nullptr) {
            EXPECT_EQ(route, nullptr) << c.number;
        } else {
            ASSERT_NE(route, nullptr) << c.number;
            EXPECT_EQ(route->prefix, c.prefix) << c.number;
        }
    }
}

TEST(AllowedModems, TheAskedOneTheRouteOrEvery) {
    SendPlan plan;
    plan.modems = {{"a", {}}, {"b", {}}, {"c", {}}};
    plan.routes = {{"+44", {"b", "c"}}};
    EXPECT_EQ(AllowedModems(plan, "a", "+447700900123", "b"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(AllowedModems(plan, "", "+447700900123", "b"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(AllowedModems(plan, "", "+4930123456", "b"),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(AllowedModems(SendPlan{}, "", "+4930123456", "x"), (std::vector<std::string>{"x"}));
}

TEST(PeriodsAt, TheCalendarOfTheLocalZone) {
    test::ZoneScope zone("Europe/Berlin");
    const LimitPeriods periods = PeriodsAt(kNow);  // 09:00 in Berlin
    EXPECT_EQ(periods.hourAgo, kNow - kHour);
    EXPECT_EQ(periods.dayStart, kNow - 9 * kHour);
    EXPECT_EQ(periods.nextDay, kNow + 15 * kHour);
    EXPECT_EQ(periods.monthStart, kNow - (14 * 24 + 9) * kHour);
    EXPECT_EQ(periods.nextMonth, kNow + (16 * 24 + 15) * kHour);
    // A day with the change to summer time is 23 hours long.
    const std::int64_t summerDay = 1'806'235'200'000;  // 2027-03-28T12:00:00Z, 14:00 in Berlin
    const LimitPeriods summer = PeriodsAt(summerDay);
    EXPECT_EQ(summer.nextDay - summer.dayStart, 23 * kHour);
}

TEST(LimitOpensAt, EachLimitByItsPeriod) {
    const LimitPeriods periods{kNow - kHour, kNow - 8 * kHour, kNow + 16 * kHour,
                               kNow - 14 * 24 * kHour, kNow + 17 * 24 * kHour};
    struct Case {
        const char* what;
        ModemLimits limits;
        ModemCounts counts;
        std::int64_t opens;
    };
    const Case cases[] = {
        {"no limits", {}, {100, 100, 100, kNow - 1, kNow - 100, 0}, 0},
        {"interval passed", {3000, 0, 0, 0}, {1, 1, 1, kNow - 3000, kNow - 3000, 0}, 0},
        {"interval not yet", {3000, 0, 0, 0}, {1, 1, 1, kNow - 1000, kNow - 1000, 0}, kNow + 2000},
        {"hour below", {0, 2, 0, 0}, {1, 1, 1, kNow - 10, kNow - 10, 0}, 0},
        {"hour full",
         {0, 2, 0, 0},
         {2, 2, 2, kNow - 10, kNow - 600'000, 0},
         kNow - 600'000 + kHour},
        {"day full", {0, 0, 5, 0}, {1, 5, 5, kNow - 10, kNow - 10, 0}, kNow + 16 * kHour},
        {"month full", {0, 0, 0, 9}, {0, 0, 9, kNow - 2 * kHour, 0, 0}, kNow + 17 * 24 * kHour},
        {"the latest wins",
         {60'000, 2, 5, 0},
         {2, 5, 5, kNow - 10, kNow - 10, 0},
         kNow + 16 * kHour},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LimitOpensAt(c.limits, c.counts, periods, kNow), c.opens) << c.what;
    }
}

TEST(TurnOf, TheFewestInTheLastHourTiesToTheModemAskingAndEachModemTakesOneInTurn) {
    struct Case {
        const char* asking;
        std::vector<std::string> candidates;
        std::vector<int> lastHour;
        std::set<std::string> given;
        std::string turn;
    };
    const std::vector<Case> cases = {
        {"b", {"a", "b", "c"}, {3, 1, 2}, {}, "b"},
        {"a", {"a", "b", "c"}, {3, 1, 2}, {}, "b"},
        {"c", {"a", "b", "c"}, {0, 0, 0}, {}, "c"},  // equals: the one asking
        {"a", {"b", "c"}, {1, 1}, {}, "b"},          // equals, not asking: the first
        {"a", {"a", "c"}, {1, 1}, {}, "a"},
        {"a", {"a"}, {40}, {}, "a"},
        {"a", {"b", "c"}, {0, 0}, {}, "b"},  // at its limit, or sending: not among them
        {"a", {}, {}, {}, ""},
        // b was left the older message: the next is the next one's
        {"a", {"a", "b", "c"}, {3, 1, 2}, {"b"}, "c"},
        {"a", {"a", "b", "c"}, {3, 1, 2}, {"b", "c"}, "a"},
        {"a", {"b", "c"}, {1, 2}, {"b", "c"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TurnOf(c.asking, c.candidates, c.lastHour, c.given), c.turn)
            << c.asking << " among " << c.candidates.size() << " with " << c.given.size()
            << " given";
    }
}

}  // namespace
}  // namespace atsms::smsd
