#include "sim/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace atsms::sim {
namespace {

std::string ReadAvailable(int fd, int timeoutMs) {
    std::string data;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
        timeoutMs = 20;
    }
    return data;
}

TEST(SimPty, CarriesBytesUnchangedBothWays) {
    Pty pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    int client = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    ASSERT_EQ(write(client, "AT\r\n\x1A", 5), 5);
    EXPECT_EQ(ReadAvailable(pty.MasterFd(), 1000), "AT\r\n\x1A");  // raw: nothing added
    ASSERT_EQ(write(pty.MasterFd(), "\r\nOK\r\n", 6), 6);
    EXPECT_EQ(ReadAvailable(client, 1000), "\r\nOK\r\n");
    EXPECT_EQ(ReadAvailable(pty.MasterFd(), 50), "");  // no echo from the terminal itself
    close(client);
}

TEST(SimPty, DiscardsWhatAClosedClientLeftUnread) {
    Pty pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    int client = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    ASSERT_EQ(write(pty.MasterFd(), "stale", 5), 5);
    close(client);
    pty.DiscardClientInput();
    client = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    EXPECT_EQ(ReadAvailable(client, 50), "");
    close(client);
}

TEST(SimPty, LinkPointsAtTheSlaveAndGoesAwayOnClose) {
    std::string link = ::testing::TempDir() + "atsms-sim-link-" + std::to_string(getpid());
    std::string error;
    {
        Pty pty;
        ASSERT_TRUE(pty.Open(error)) << error;
        ASSERT_TRUE(pty.Link(link, error)) << error;
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(pty.SlavePath(), target);
    }
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);

    // A regular file in the way is not replaced.
    int fd = open(link.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    Pty pty;
    ASSERT_TRUE(pty.Open(error)) << error;
    EXPECT_FALSE(pty.Link(link, error));
    unlink(link.c_str());
}

TEST(SimPty, UnpluggedTheClientsPortFailsAndPluggedTheLinkComesBack) {
    std::string link = ::testing::TempDir() + "atsms-sim-plug-" + std::to_string(getpid());
    std::string error;
    Pty pty;
    ASSERT_TRUE(pty.Open(error)) << error;
    ASSERT_TRUE(pty.Link(link, error)) << error;
    int client = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);

    pty.Unplug();
    EXPECT_FALSE(pty.IsOpen());
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
    pollfd p{client, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
    char byte = 0;
    EXPECT_LE(read(client, &byte, 1), 0);
    close(client);

    ASSERT_TRUE(pty.Plug(error)) << error;
    EXPECT_TRUE(pty.IsOpen());
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(pty.SlavePath(), target);
    client = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(client, 0);
    ASSERT_EQ(write(client, "AT\r", 3), 3);
    EXPECT_EQ(ReadAvailable(pty.MasterFd(), 1000), "AT\r");
    close(client);
    pty.Close();
    EXPECT_NE(lstat(link.c_str(), &st), 0);
}

}  // namespace
}  // namespace atsms::sim
