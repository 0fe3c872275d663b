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

}  // namespace
}  // namespace atsms::smsd
