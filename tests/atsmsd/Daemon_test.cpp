#include "atsmsd/Daemon.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace atsms::smsd {
namespace {

TEST(StateDirectory, FromSystemdOrTheDefault) {
    ASSERT_EQ(setenv("STATE_DIRECTORY", "/var/lib/a:/var/lib/b", 1), 0);
    EXPECT_EQ(StateDirectory(), "/var/lib/a");
    ASSERT_EQ(unsetenv("STATE_DIRECTORY"), 0);
    EXPECT_EQ(StateDirectory(), "/var/lib/atsmsd");
}

TEST(DaemonMain, UsageErrorsExitWithTwo) {
    EXPECT_EQ(DaemonMain({}), kExitUsage);
    EXPECT_EQ(DaemonMain({"--config"}), kExitUsage);
    EXPECT_EQ(DaemonMain({"--bogus"}), kExitUsage);
    EXPECT_EQ(DaemonMain({"--config", "/nonexistent/atsmsd.toml"}), kExitUsage);
    EXPECT_EQ(DaemonMain({"--help"}), kExitOK);
    EXPECT_EQ(DaemonMain({"--version"}), kExitOK);
}

}  // namespace
}  // namespace atsms::smsd
