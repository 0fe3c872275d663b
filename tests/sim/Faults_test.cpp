#include "sim/Faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace atsms::sim {
namespace {

using std::chrono::milliseconds;

Micros Ms(long long ms) {
    return milliseconds(ms);
}

TEST(SimOutputLine, PassesAnswersAtOnceByDefault) {
    OutputLine line(LineFaults{});
    line.Push("\r\nOK\r\n", Ms(5));
    EXPECT_EQ(line.NextDue(), Ms(5));
    EXPECT_EQ(line.TakeDue(Ms(5)), "\r\nOK\r\n");
    EXPECT_TRUE(line.Empty());
}

TEST(SimOutputLine, DelaysEveryAnswerAndKeepsTheirOrder) {
    LineFaults faults;
    faults.delay = Ms(300);
    OutputLine line(faults);
    line.Push("first", Ms(0));
    line.Push("second", Ms(100));
    EXPECT_EQ(line.TakeDue(Ms(299)), "");
    EXPECT_EQ(line.TakeDue(Ms(300)), "first");
    EXPECT_EQ(line.NextDue(), Ms(400));
    EXPECT_EQ(line.TakeDue(Ms(400)), "second");
}

TEST(SimOutputLine, SlowLineSendsChunksAtTheByteRate) {
    LineFaults faults;
    faults.byteTime = Micros(1000);
    faults.chunkSize = 4;
    OutputLine line(faults);
    line.Push("0123456789", Ms(0));  // 10 bytes: chunks of 4, 4 and 2
    EXPECT_EQ(line.TakeDue(Ms(3)), "");
    EXPECT_EQ(line.TakeDue(Ms(4)), "0123");
    EXPECT_EQ(line.TakeDue(Ms(9)), "4567");
    EXPECT_EQ(line.TakeDue(Ms(10)), "89");
    // The line is busy until the last byte is out: the next answer queues behind it.
    line.Push("ab", Ms(5));
    EXPECT_EQ(line.NextDue(), Ms(12));
}

TEST(SimOutputLine, SilenceDropsEverythingAndClearLosesWhatWasOnItsWay) {
    LineFaults faults;
    faults.silent = true;
    OutputLine line(faults);
    line.Push("OK", Ms(0));
    EXPECT_TRUE(line.Empty());
    line.SetSilent(false);
    faults.delay = Ms(10);
    line.Push("OK", Ms(0));
    line.Clear();
    EXPECT_EQ(line.TakeDue(Ms(100)), "");
}

TEST(SimUnsolicitedTimer, EachLineAtItsOwnInterval) {
    UnsolicitedTimer timer({{Ms(100), "RING"}, {Ms(250), "^RSSI:10"}});
    timer.Start(Ms(1000));
    EXPECT_EQ(timer.NextDue(), Ms(1100));
    EXPECT_EQ(timer.TakeDue(Ms(1099)), std::vector<std::string>{});
    EXPECT_EQ(timer.TakeDue(Ms(1100)), std::vector<std::string>{"RING"});
    EXPECT_EQ(timer.TakeDue(Ms(1250)), (std::vector<std::string>{"RING", "^RSSI:10"}));
    // After a long pause each line comes once, not in a burst.
    EXPECT_EQ(timer.TakeDue(Ms(5000)), (std::vector<std::string>{"RING", "^RSSI:10"}));
    EXPECT_EQ(timer.NextDue(), Ms(5100));
}

}  // namespace
}  // namespace atsms::sim
