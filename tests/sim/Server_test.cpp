// The event loop on a real pseudo-terminal and the system clock: a few short real-time
// checks of what only the loop does (connecting, the line faults, closing).
#include "sim/Server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace atsms::sim {
namespace {

using std::chrono::milliseconds;

class RunningServer {
public:
    explicit RunningServer(const LineFaults& faults)
        : storage(5), modem(ModemConfig{}, storage, clock), line(faults), unsolicited({}) {
        std::string error;
        EXPECT_TRUE(pty.Open(error)) << error;
        EXPECT_EQ(pipe(stop), 0);
        server = std::make_unique<Server>(
            ServerParts{pty, modem, line, unsolicited, nullptr, transcript, clock, stop[0]});
        thread = std::thread([this] { server->Run(); });
    }
    ~RunningServer() {
        EXPECT_EQ(write(stop[1], "x", 1), 1);
        thread.join();
        close(stop[0]);
        close(stop[1]);
    }
    int Connect() const { return open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }

    SystemClock clock;
    Storage storage;
    AtInterpreter modem;
    OutputLine line;
    UnsolicitedTimer unsolicited;
    Transcript transcript{nullptr, Micros(0)};
    Pty pty;
    int stop[2] = {-1, -1};
    std::unique_ptr<Server> server;
    std::thread thread;
};

// Reads until want has arrived or timeoutMs passed.
std::string ReadFor(int fd, std::size_t want, int timeoutMs) {
    std::string data;
    pollfd p{fd, POLLIN, 0};
    while (data.size() < want && poll(&p, 1, timeoutMs) > 0) {
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

TEST(SimServer, AnswersAClientAndTheNextOne) {
    RunningServer s(LineFaults{});
    for (int round = 0; round < 2; ++round) {
        int client = s.Connect();
        ASSERT_GE(client, 0);
        ASSERT_EQ(write(client, "AT\r", 3), 3);
        EXPECT_EQ(ReadFor(client, 9, 10000), "AT\r\r\nOK\r\n") << "round " << round;
        close(client);
        std::this_thread::sleep_for(milliseconds(50));  // let the loop see the close
    }
}

TEST(SimServer, AnswersPendingWhenTheClientLeavesAreLost) {
    LineFaults faults;
    faults.delay = milliseconds(150);
    RunningServer s(faults);
    int client = s.Connect();
    ASSERT_GE(client, 0);
    ASSERT_EQ(write(client, "AT\r", 3), 3);
    std::this_thread::sleep_for(milliseconds(50));
    close(client);
    std::this_thread::sleep_for(milliseconds(250));
    client = s.Connect();
    ASSERT_GE(client, 0);
    EXPECT_EQ(ReadFor(client, 1, 300), "");
    close(client);
}

TEST(SimServer, SlowLineStillDeliversTheWholeAnswer) {
    LineFaults faults;
    faults.byteTime = Micros(1042);
    faults.chunkSize = 4;
    RunningServer s(faults);
    int client = s.Connect();
    ASSERT_GE(client, 0);
    // Timed from before the write: the first chunk may be on its way before write returns.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write(client, "ATE0\r", 5), 5);
    std::string answer = ReadFor(client, 11, 10000);
    EXPECT_EQ(answer, "ATE0\r\r\nOK\r\n");
    // Eleven bytes at about a millisecond each cannot arrive at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(8));
    close(client);
}

}  // namespace
}  // namespace atsms::sim
