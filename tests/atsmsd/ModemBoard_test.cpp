#include "atsmsd/ModemBoard.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(ModemBoard, UpdatesTheNamedModemOnly) {
    CModemBoard board({"/dev/a", "/dev/b"});
    board.Update("/dev/b", [](ModemStatus& status) {
        status.connected = true;
        status.signal = 20;
    });
    board.Update("/dev/none", [](ModemStatus& status) { status.connected = true; });
    const std::vector<ModemStatus> snapshot = board.Snapshot();
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].port, "/dev/a");
    EXPECT_FALSE(snapshot[0].connected);
    EXPECT_TRUE(snapshot[1].connected);
    EXPECT_EQ(snapshot[1].signal, 20);
}

TEST(ModemBoard, ConnectedSinceTheConnection) {
    std::int64_t now = 1'798'000'000'000;
    CModemBoard board({"/dev/a"}, [&now] { return now; });
    board.Update("/dev/a", [](ModemStatus& status) { status.connected = true; });
    now += 60'000;
    board.Update("/dev/a", [](ModemStatus& status) { status.signal = 12; });
    EXPECT_EQ(board.Snapshot()[0].connectedSince, 1'798'000'000'000);
    board.Update("/dev/a", [](ModemStatus& status) { status.connected = false; });
    EXPECT_EQ(board.Snapshot()[0].connectedSince, 0);
    board.Update("/dev/a", [](ModemStatus& status) { status.connected = true; });
    EXPECT_EQ(board.Snapshot()[0].connectedSince, now);
}

TEST(ModemBoard, TodaysCountsStartAgainOnTheNextDay) {
    std::int64_t now = 1'798'000'000'000;
    CModemBoard board({"/dev/a", "/dev/b"}, [&now] { return now; });
    board.CountSent("/dev/a");
    board.CountSent("/dev/a");
    board.CountReceived("/dev/b");
    std::vector<ModemStatus> snapshot = board.Snapshot();
    EXPECT_EQ(snapshot[0].sentToday, 2);
    EXPECT_EQ(snapshot[0].receivedToday, 0);
    EXPECT_EQ(snapshot[1].receivedToday, 1);
    now += 24 * 3'600'000;  // whatever the zone, another local day
    snapshot = board.Snapshot();
    EXPECT_EQ(snapshot[0].sentToday, 0);
    EXPECT_EQ(snapshot[1].receivedToday, 0);
    board.CountReceived("/dev/b");
    EXPECT_EQ(board.Snapshot()[1].receivedToday, 1);
    EXPECT_EQ(board.Snapshot()[0].sentToday, 0);
}

TEST(ModemBoard, EveryChangeIsToldWithTheStatus) {
    CModemBoard board({"/dev/a", "/dev/b"});
    std::vector<ModemStatus> told;
    board.SetOnChange([&told](const ModemStatus& status) { told.push_back(status); });
    board.Update("/dev/b", [](ModemStatus& status) { status.operatorName = "Net"; });
    board.CountSent("/dev/b");
    board.Update("/dev/none", [](ModemStatus& status) { status.connected = true; });
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].port, "/dev/b");
    EXPECT_EQ(told[0].operatorName, "Net");
    EXPECT_EQ(told[1].sentToday, 1);
}

}  // namespace
}  // namespace atsms::smsd
