#include "atsmsd/SendTally.h"

#include <gtest/gtest.h>

#include <vector>

namespace atsms::smsd {
namespace {

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kNow = 1'800'000'000'000;

TEST(SendTally, CountsTheSendsOfTheLastHourAsTheDatabaseDoes) {
    CSendTally tally;
    EXPECT_FALSE(tally.LastHour("a", kNow));  // not loaded: the database counts
    ASSERT_TRUE(tally.BeginLoad("a"));
    EXPECT_FALSE(tally.BeginLoad("a"));  // another claim loads it meanwhile
    EXPECT_FALSE(tally.LastHour("a", kNow));
    // As read: rows after an hour ago, in no order.
    tally.Load("a", {{3, kNow - 10}, {1, kNow - kHour + 1}, {2, kNow - kHour + 500}}, kNow);
    EXPECT_EQ(tally.LastHour("a", kNow), 3);
    EXPECT_EQ(tally.LastHour("a", kNow + 1), 2);  // a send exactly an hour old is out
    tally.Add("a", {4, kNow + 2});
    EXPECT_EQ(tally.LastHour("a", kNow + 2), 3);
    tally.Remove("a", {3, kNow - 10});
    tally.Remove("a", {3, kNow - 10});  // once only
    tally.Remove("a", {9, kNow + 2});   // not a send of the tally
    EXPECT_EQ(tally.LastHour("a", kNow + 2), 2);
    EXPECT_EQ(tally.LastHour("a", kNow + kHour + 2), 0);
    // Another modem's sends are not a's, and an untallied modem's are left to the database.
    tally.Add("b", {5, kNow});
    EXPECT_FALSE(tally.LastHour("b", kNow));
}

// What is committed while the tally is read may or may not be in the rows read: applied once
// either way.
TEST(SendTally, SendsAddedOrRemovedWhileLoadingCountOnce) {
    struct Case {
        const char* what;
        std::vector<TalliedSend> read;
        bool added;  // else removed, while loading
        int count;
    };
    const TalliedSend send{7, kNow - 5};
    const TalliedSend other{8, kNow - 6};
    const std::vector<Case> cases = {
        {"added, and read", {other, send}, true, 2},
        {"added, not read", {other}, true, 2},
        {"removed, and read", {other, send}, false, 1},
        {"removed, not read", {other}, false, 1},
    };
    for (const Case& c : cases) {
        CSendTally tally;
        ASSERT_TRUE(tally.BeginLoad("a"));
        if (c.added) {
            tally.Add("a", send);
        } else {
            tally.Remove("a", send);
        }
        tally.Load("a", c.read, kNow);
        EXPECT_EQ(tally.LastHour("a", kNow), c.count) << c.what;
    }
}

TEST(SendTally, AClockSetBackOrAFailedReadLoadsItAgain) {
    CSendTally tally;
    ASSERT_TRUE(tally.BeginLoad("a"));
    tally.Load("a", {{1, kNow - 100}}, kNow);
    // Claims side by side ask with times a little apart.
    EXPECT_EQ(tally.LastHour("a", kNow - 500), 1);
    EXPECT_FALSE(tally.LastHour("a", kNow - 5000));
    ASSERT_TRUE(tally.BeginLoad("a"));
    tally.AbandonLoad("a");
    EXPECT_TRUE(tally.BeginLoad("a"));
}

TEST(SendTally, AModemWithMoreSendsThanItKeepsIsCountedByTheDatabase) {
    CSendTally tally;
    ASSERT_TRUE(tally.BeginLoad("a"));
    tally.Load("a", std::vector<TalliedSend>(CSendTally::kMostSends, TalliedSend{1, kNow}), kNow);
    EXPECT_EQ(tally.LastHour("a", kNow), static_cast<int>(CSendTally::kMostSends));
    tally.Add("a", {2, kNow});
    EXPECT_FALSE(tally.LastHour("a", kNow));
    EXPECT_FALSE(tally.BeginLoad("a"));
    ASSERT_TRUE(tally.BeginLoad("b"));
    tally.Load("b", std::vector<TalliedSend>(CSendTally::kMostSends + 1, TalliedSend{1, kNow}),
               kNow);
    EXPECT_FALSE(tally.LastHour("b", kNow));
}

}  // namespace
}  // namespace atsms::smsd
