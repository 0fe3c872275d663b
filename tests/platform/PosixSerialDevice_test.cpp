// The POSIX backend over real pseudo-terminals, in real time.
#include "platform/posix/PosixSerialDevice.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <atsms/GSMModem.h>
#include <gtest/gtest.h>

#include "support/FakeModem.h"

namespace atsms {
namespace {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal pair: the test plays the modem on the master side.
class Pty {
public:
    Pty() {
        char name[128] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_path = name;
            termios tio{};
            ::tcgetattr(m_master, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(m_master, TCSANOW, &tio);
        }
    }
    ~Pty() {
        if (m_master >= 0) {
            ::close(m_master);
        }
        if (m_slave >= 0) {
            ::close(m_slave);
        }
    }
    const std::string& Path() const { return m_path; }
    int Master() const { return m_master; }
    int Slave() const { return m_slave; }
    void Send(const std::string& s) const { (void)!::write(m_master, s.data(), s.size()); }
    // Reads what the library wrote, waiting up to the limit for `want` bytes.
    std::string Receive(std::size_t want, int limitMs = 2000) const {
        std::string out;
        const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
        while (out.size() < want && Clock::now() < end) {
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<std::size_t>(n));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return out;
    }
    void CloseMaster() {
        ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

SerialSettings On(const std::string& path) {
    SerialSettings s;
    s.portName = path;
    return s;
}

TEST(PosixDevicePath, MapsComNamesAndKeepsPaths) {
    EXPECT_EQ(PosixDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(PosixDevicePath("COM10"), "/dev/ttyS9");
    EXPECT_EQ(PosixDevicePath("/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(PosixDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(PosixDevicePath("COMx"), "/dev/COMx");
}

TEST(PosixSerialDevice, MissingDeviceFailsToOpen) {
    PosixSerialDevice dev;
    EXPECT_EQ(dev.Open(On("/dev/does-not-exist-atsms")), PORT_ERR_OPEN);
    EXPECT_FALSE(dev.IsOpen());
    EXPECT_FALSE(dev.Close());
}

TEST(PosixSerialDevice, OpensConfiguresAndRefusesASecondOpen) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    PosixSerialDevice a;
    SerialSettings s = On(pty.Path());
    s.baudRate = 19200;
    s.parity = 2;
    ASSERT_EQ(a.Open(s), PORT_ERR_NONE);
    PosixSerialDevice b;
    EXPECT_EQ(b.Open(On(pty.Path())), PORT_ERR_OPEN);
    EXPECT_TRUE(a.IsOpen());
    EXPECT_TRUE(a.Close());
    EXPECT_FALSE(a.Close());
    EXPECT_EQ(b.Open(On(pty.Path())), PORT_ERR_NONE);
}

TEST(PosixSerialDevice, RateOrCodeTheSystemCannotSetFailsTheLineSettings) {
    Pty pty;
    const struct {
        int baud, data, stop, parity;
    } bad[] = {
        {12345, 8, 0, 0}, {9600, 9, 0, 0}, {9600, 8, 3, 0}, {9600, 8, 0, 7}, {9600, 8, 1, 0}};
    for (const auto& c : bad) {
        PosixSerialDevice dev;
        SerialSettings s = On(pty.Path());
        s.baudRate = c.baud;
        s.dataBits = c.data;
        s.stopBits = c.stop;
        s.parity = c.parity;
        EXPECT_EQ(dev.Open(s), PORT_ERR_COMM_STATE);
        EXPECT_FALSE(dev.IsOpen());
    }
}

TEST(PosixSerialDevice, ReopeningKeepsTheDeviceUsable) {
    Pty pty;
    PosixSerialDevice dev;
    ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
    ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
    const std::uint8_t at[] = {'A', 'T', '\r'};
    EXPECT_TRUE(dev.Write(at, 3));
    EXPECT_EQ(pty.Receive(3), "AT\r");
}

TEST(PosixSerialDevice, WaitReadAndQueueLength) {
    Pty pty;
    PosixSerialDevice dev;
    ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
    EXPECT_EQ(dev.WaitForData(50), WaitResult::TimedOut);
    pty.Send("OK\r\n");
    EXPECT_EQ(dev.WaitForData(1000), WaitResult::Received);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dev.QueuedBytes(), 4);
    std::uint8_t buf[16];
    EXPECT_EQ(dev.ReadQueued(buf, sizeof buf), 4);
    EXPECT_EQ(dev.ReadQueued(buf, sizeof buf), 0);
}

TEST(PosixSerialDevice, CloseFromAnotherThreadEndsAWaitAtOnce) {
    Pty pty;
    PosixSerialDevice dev;
    ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
    std::atomic<bool> started{false};
    WaitResult result = WaitResult::Received;
    Clock::duration took{};
    std::thread waiter([&] {
        started = true;
        const auto t0 = Clock::now();
        result = dev.WaitForData(10000);
        took = Clock::now() - t0;
    });
    while (!started) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(dev.Close());
    waiter.join();
    EXPECT_EQ(result, WaitResult::Stopped);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(dev.IsOpen());
}

TEST(PosixSerialDevice, AWakeDescriptorEndsAWaitWithoutClosingAndDataComesFirst) {
    Pty pty;
    PosixSerialDevice dev;
    ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
    int wake[2] = {-1, -1};
    ASSERT_EQ(::pipe(wake), 0);
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)!::write(wake[1], "w", 1);
    });
    const auto t0 = Clock::now();
    EXPECT_EQ(dev.WaitForDataOrWake(10000, wake[0]), WaitResult::TimedOut);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    waker.join();
    EXPECT_TRUE(dev.IsOpen());
    // Still readable (the caller reads it), yet a character waiting is reported as such.
    pty.Send("OK\r\n");
    ASSERT_EQ(dev.WaitForData(1000), WaitResult::Received);
    EXPECT_EQ(dev.WaitForDataOrWake(1000, wake[0]), WaitResult::Received);
    ::close(wake[0]);
    ::close(wake[1]);
}

TEST(PosixSerialDevice, PeerHangingUpIsReportedAtOnce) {
    Pty pty;
    PosixSerialDevice dev;
    ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
    pty.CloseMaster();
    const auto t0 = Clock::now();
    EXPECT_EQ(dev.WaitForData(5000), WaitResult::HungUp);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
    const std::uint8_t at[] = {'A', 'T', '\r'};
    EXPECT_EQ(dev.WriteWithin(at, 3, 5000), WriteResult::HungUp);
    std::uint8_t buf[16];
    EXPECT_LE(dev.ReadQueued(buf, sizeof buf), 0);
}

// A peer that never reads: the terminal's queue fills up and the write cannot go out.
TEST(PosixSerialDevice, WriteThatCannotGoOutEndsAtItsLimitOrAtClose) {
    Pty pty;
    PosixSerialDevice dev;
    ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
    const std::vector<std::uint8_t> big(1 << 20, 'x');
    EXPECT_EQ(dev.WriteWithin(big.data(), 3, 300), WriteResult::Written);
    const auto t0 = Clock::now();
    EXPECT_EQ(dev.WriteWithin(big.data(), big.size(), 300), WriteResult::TimedOut);
    const auto took = Clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(3));

    // Without a limit, Close from another thread ends it.
    std::atomic<bool> started{false};
    bool written = true;
    std::thread writer([&] {
        started = true;
        written = dev.Write(big.data(), big.size());
    });
    while (!started) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(dev.Close());
    writer.join();
    EXPECT_FALSE(written);
}

bool ExclusiveMode(int fd) {
    int exclusive = -1;
    return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// TIOCEXCL outlives the descriptor while the terminal's other end stays open; it would
// refuse every later open but root's. Close clears what Open set, and only that.
TEST(PosixSerialDevice, CloseReleasesTheExclusiveModeItSet) {
    Pty pty;
    PosixSerialDevice dev;
    ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
    EXPECT_TRUE(ExclusiveMode(pty.Slave()));
    EXPECT_TRUE(dev.Close());
    EXPECT_FALSE(ExclusiveMode(pty.Slave()));

    // Another program's exclusive mode: root opens anyway and leaves it set; anyone else is
    // refused as busy.
    ASSERT_EQ(::ioctl(pty.Slave(), TIOCEXCL), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(dev.Open(On(pty.Path())), PORT_ERR_NONE);
        EXPECT_TRUE(dev.Close());
        EXPECT_TRUE(ExclusiveMode(pty.Slave()));
    } else {
        EXPECT_EQ(dev.Open(On(pty.Path())), PORT_ERR_OPEN);
        EXPECT_EQ(dev.GetOpenFailure(), OpenFailure::Busy);
        EXPECT_EQ(dev.GetOpenSystemError(), EBUSY);
    }
}

TEST(PosixSerialDevice, AFailedOpenTellsWhy) {
    Pty pty;
    PosixSerialDevice holder;
    ASSERT_EQ(holder.Open(On(pty.Path())), PORT_ERR_NONE);
    Pty free;
    const struct {
        const char* name;
        std::string path;
        int baud;
        PortError code;
        OpenFailure reason;
    } cases[] = {
        {"missing", "/dev/does-not-exist-atsms", 9600, PORT_ERR_OPEN, OpenFailure::NotFound},
        {"held by another", pty.Path(), 9600, PORT_ERR_OPEN, OpenFailure::Busy},
        {"not a terminal", "/dev/null", 9600, PORT_ERR_COMM_STATE, OpenFailure::NotSerial},
        {"unknown rate", free.Path(), 12345, PORT_ERR_COMM_STATE, OpenFailure::LineSettings},
        {"fine", free.Path(), 9600, PORT_ERR_NONE, OpenFailure::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PosixSerialDevice dev;
        SerialSettings s = On(c.path);
        s.baudRate = c.baud;
        EXPECT_EQ(dev.Open(s), c.code);
        EXPECT_EQ(GetOpenFailure(dev), c.reason);
        EXPECT_EQ(GetOpenSystemError(dev) != 0, c.reason != OpenFailure::None);
    }
    const auto clock = std::make_shared<test::VirtualClock>();
    EXPECT_EQ(GetOpenFailure(test::FakeModem(clock)), OpenFailure::Unknown);
}

// The modem object over a real pseudo-terminal, with a small responder thread.
TEST(PosixModem, ConnectsToAResponderAndTimesOutOnASilentPeer) {
    Pty pty;
    std::thread responder([&] {
        if (pty.Receive(3) == "AT\r") {
            pty.Send("AT\r\r\nOK\r\n");
        }
    });
    CGSMModem modem;
    modem.SetComPort(pty.Path().c_str(), 9600, 8, 0, 0);
    modem.SetReadTimeout(1500);
    EXPECT_TRUE(modem.Connect());
    responder.join();
    EXPECT_EQ(modem.GetModemReadBuffer(), "OK\r\n");

    // The same port, now silent: error 2 after the limit, and the port stays open.
    const auto t0 = Clock::now();
    EXPECT_FALSE(modem.Connect());
    EXPECT_EQ(modem.GetLastError(), ERR_MODEM_NOT_AVAILABLE);
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(1500));
    EXPECT_TRUE(modem.Disconnect());
}

// The modem is gone while the library waits for its answer: code 1 at once, not a time-out
// after the limit. A modem that takes no more bytes fails the write after the read limit.
TEST(PosixModem, HangUpAndAStuckWriteEndPromptly) {
    Pty pty;
    std::thread responder([&] {
        if (pty.Receive(3) == "AT\r") {
            pty.Send("AT\r\r\nOK\r\n");
        }
    });
    CGSMModem modem;
    modem.SetComPort(pty.Path().c_str(), 9600, 8, 0, 0);
    modem.SetReadTimeout(500);
    ASSERT_TRUE(modem.Connect());
    responder.join();
    const std::string big(1 << 20, 'x');
    auto t0 = Clock::now();
    EXPECT_FALSE(modem.DoATCommand(big.c_str()));
    EXPECT_EQ(modem.GetLastError(), ERR_COMPORT_WRITE);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));

    modem.SetReadTimeout(10000);
    pty.CloseMaster();
    t0 = Clock::now();
    EXPECT_EQ(modem.DoReadModemAnswer(), ANSWER_NONE);
    EXPECT_EQ(modem.GetLastError(), ERR_COMPORT_NOT_AVAILABLE);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    EXPECT_FALSE(modem.DoATCommand("AT\r"));
    EXPECT_EQ(modem.GetLastError(), ERR_COMPORT_NOT_AVAILABLE);
}

TEST(PosixModem, MissingPortGivesCode1) {
    CGSMModem modem;
    EXPECT_FALSE(modem.Connect("/dev/does-not-exist-atsms", 9600, 8, 0, 0));
    EXPECT_EQ(modem.GetLastError(), ERR_COMPORT_NOT_AVAILABLE);
}

}  // namespace
}  // namespace atsms
