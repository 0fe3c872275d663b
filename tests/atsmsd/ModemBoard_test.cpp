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

}  // namespace
}  // namespace atsms::smsd
