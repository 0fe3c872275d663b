#include "atsmsd/Wakeup.h"

#include <gtest/gtest.h>

#include <thread>

namespace atsms::smsd {
namespace {

TEST(Wakeup, ANotifyBeforeTheWaitCounts) {
    CWakeup wakeup;
    wakeup.Notify();
    EXPECT_TRUE(wakeup.Wait(60'000));
    EXPECT_FALSE(wakeup.Wait(0));  // taken by the first wait
}

TEST(Wakeup, StopEndsEveryWait) {
    CWakeup wakeup;
    std::thread stopper([&wakeup] { wakeup.Stop(); });
    wakeup.Wait(60'000);
    stopper.join();
    EXPECT_TRUE(wakeup.IsStopping());
    EXPECT_FALSE(wakeup.Wait(60'000));  // returns at once once stopping
}

TEST(Wakeup, ListenersHearEveryNotifyAndTheStopUntilRemoved) {
    CWakeup wakeup;
    int first = 0;
    int second = 0;
    const int id = wakeup.AddListener([&first] { ++first; });
    wakeup.AddListener([&second] { ++second; });
    wakeup.Notify();
    wakeup.Notify();
    wakeup.RemoveListener(id);
    wakeup.Stop();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
}

}  // namespace
}  // namespace atsms::smsd
