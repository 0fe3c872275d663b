// USSD requests between the API's threads and a modem's worker: taken by that modem's worker
// only, answered, withdrawn when not taken in time, waited for to their end once taken.
#include "atsmsd/UssdDesk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace atsms::smsd {
namespace {

// Takes the next request for modem as soon as there is one.
UssdRequest TakeWhenThere(CUssdDesk& desk, const std::string& modem) {
    for (;;) {
        if (std::optional<UssdRequest> request = desk.Take(modem)) {
            return *request;
        }
        std::this_thread::yield();
    }
}

TEST(UssdDeskTest, TheModemsWorkerTakesAndAnswers) {
    CUssdDesk desk;
    std::atomic<int> notified{0};
    desk.SetNotify([&] { ++notified; });
    std::optional<UssdOutcome> outcome;
    std::thread api([&] { outcome = desk.Ask("b", "*100#", {"1"}, 10'000); });
    const UssdRequest request = TakeWhenThere(desk, "b");
    EXPECT_FALSE(desk.Take("a"));
    EXPECT_FALSE(desk.Take("b"));  // taken once
    EXPECT_EQ(request.code, "*100#");
    EXPECT_EQ(request.replies, std::vector<std::string>{"1"});
    desk.Answer(request.id, UssdOutcome{{UssdAnswer{"ok", 0, 15}}, 0});
    api.join();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->answers.at(0).text, "ok");
    EXPECT_EQ(notified, 1);
}

TEST(UssdDeskTest, ARequestNotTakenInTimeIsWithdrawn) {
    CUssdDesk desk;
    EXPECT_FALSE(desk.Ask("a", "*100#", {}, 20));
    EXPECT_FALSE(desk.Take("a"));
}

TEST(UssdDeskTest, ATakenRequestIsWaitedForPastTheTime) {
    CUssdDesk desk;
    std::optional<UssdOutcome> outcome;
    const auto start = std::chrono::steady_clock::now();
    std::thread api([&] { outcome = desk.Ask("a", "*100#", {}, 200); });
    const UssdRequest request = TakeWhenThere(desk, "a");
    // The answer comes after the time the API gave: the dialogue was under way.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(250)) {
        std::this_thread::yield();
    }
    desk.Answer(request.id, UssdOutcome{{}, 22});
    api.join();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->error, 22u);
}

}  // namespace
}  // namespace atsms::smsd
