// The Win32 backend on real COM ports. Without a port only the refusals are tested; with
// ATSMS_WIN_TEST_PORT (a COM port name, e.g. COM13) the open, exclusive and close rules too;
// with ATSMS_WIN_TEST_PEER_PORT as well (the other end of a null-modem pair) the data path.
#include "platform/win32/Win32SerialDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialDevice.h"

namespace atsms {

// Failures name the wait's result.
static void PrintTo(WaitResult result, std::ostream* out) {
    static const char* const kNames[] = {"Received", "Stopped",      "TimedOut",
                                         "Failed",   "ResultFailed", "HungUp"};
    *out << kNames[static_cast<int>(result)];
}

static void PrintTo(WriteResult result, std::ostream* out) {
    static const char* const kNames[] = {"Written", "TimedOut", "Failed", "HungUp"};
    *out << kNames[static_cast<int>(result)];
}

static void PrintTo(OpenFailure failure, std::ostream* out) {
    static const char* const kNames[] = {"None",      "NotFound",     "NoPermission", "Busy",
                                         "NotSerial", "LineSettings", "Other",        "Unknown"};
    *out << kNames[static_cast<int>(failure)];
}

namespace {

using Clock = std::chrono::steady_clock;

// Wine's serial emulation lacks two things of Windows: it does not refuse a second open of a
// device opened with share mode 0, and on a pseudo-terminal a WaitCommEvent that has to
// wait is cancelled at once (its wait needs the modem lines, which a pty has not). Tests of
// those behaviours are skipped there.
bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string EnvPort(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

SerialSettings Port(const std::string& name, int baudRate = 9600) {
    SerialSettings settings;
    settings.portName = name;
    settings.baudRate = baudRate;
    return settings;
}

class Win32MissingPort : public ::testing::TestWithParam<const char*> {};

TEST_P(Win32MissingPort, IsRefusedWithOpenErrorAndStaysClosed) {
    const auto device = MakeSystemSerialDevice();
    EXPECT_EQ(device->Open(Port(GetParam())), PORT_ERR_OPEN);
    EXPECT_EQ(GetOpenFailure(*device), OpenFailure::NotFound);
    EXPECT_NE(GetOpenSystemError(*device), 0);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(device->Close());

    // A closed device refuses everything without touching an OS handle.
    const std::uint8_t at[] = {'A', 'T', '\r'};
    std::uint8_t buffer[16];
    EXPECT_FALSE(device->Write(at, sizeof at));
    EXPECT_EQ(device->WriteWithin(at, sizeof at, 100), WriteResult::Failed);
    EXPECT_EQ(device->WaitForData(0), WaitResult::Failed);
    EXPECT_EQ(device->QueuedBytes(), -1);
    EXPECT_EQ(device->ReadQueued(buffer, sizeof buffer), -1);
}

INSTANTIATE_TEST_SUITE_P(Names, Win32MissingPort,
                         ::testing::Values("COM199", "NOSUCHPORT", "COM0"));

class Win32Port : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = EnvPort("ATSMS_WIN_TEST_PORT");
        if (m_port.empty()) {
            GTEST_SKIP() << "ATSMS_WIN_TEST_PORT names no COM port";
        }
        // CTest runs each test in its own process, in parallel: one at a time on the ports.
        m_portLock = ::CreateMutexA(nullptr, FALSE, "atsms-win-test-port");
        ASSERT_NE(m_portLock, nullptr);
        const DWORD taken = ::WaitForSingleObject(m_portLock, 60000);
        ASSERT_TRUE(taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED);
        m_locked = true;
    }
    void TearDown() override {
        if (m_locked) {
            ::ReleaseMutex(m_portLock);
        }
        if (m_portLock != nullptr) {
            ::CloseHandle(m_portLock);
        }
    }
    std::string m_port;
    HANDLE m_portLock = nullptr;
    bool m_locked = false;
};

TEST_F(Win32Port, OpensConfiguresAndClosesOnce) {
    Win32SerialDevice device;
    ASSERT_EQ(device.Open(Port(m_port)), PORT_ERR_NONE);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_TRUE(device.Close());
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(device.Close());
}

TEST_F(Win32Port, SecondOpenIsRefusedAndTheFirstKeepsWorking) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine does not enforce the exclusive share mode on devices";
    }
    Win32SerialDevice first;
    Win32SerialDevice second;
    ASSERT_EQ(first.Open(Port(m_port)), PORT_ERR_NONE);
    EXPECT_EQ(second.Open(Port(m_port)), PORT_ERR_OPEN);
    EXPECT_FALSE(second.IsOpen());

    const std::uint8_t at[] = {'A', 'T', '\r'};
    EXPECT_TRUE(first.IsOpen());
    EXPECT_TRUE(first.Write(at, sizeof at));
    EXPECT_GE(first.QueuedBytes(), 0);
    EXPECT_TRUE(first.Close());

    // Once released, the port is there for the other.
    EXPECT_EQ(second.Open(Port(m_port)), PORT_ERR_NONE);
}

TEST_F(Win32Port, OpenOnAnOpenDeviceReleasesTheOldHandleFirst) {
    Win32SerialDevice device;
    ASSERT_EQ(device.Open(Port(m_port, 9600)), PORT_ERR_NONE);
    // The exclusive open of the same port succeeds only if the old handle was released.
    ASSERT_EQ(device.Open(Port(m_port, 19200)), PORT_ERR_NONE);
    EXPECT_TRUE(device.IsOpen());
    const std::uint8_t at[] = {'A', 'T', '\r'};
    EXPECT_TRUE(device.Write(at, sizeof at));

    // One Close releases everything: the port can be opened again by another object.
    EXPECT_TRUE(device.Close());
    EXPECT_FALSE(device.Close());
    Win32SerialDevice other;
    EXPECT_EQ(other.Open(Port(m_port)), PORT_ERR_NONE);
}

struct LineCase {
    const char* what;
    int dataBits;
    int stopBits;
    int parity;
};

TEST_F(Win32Port, LineSettingsTheDriverRefusesFailTheConfiguringStepAndReleaseThePort) {
    const LineCase cases[] = {
        {"three data bits", 3, 0, 0},
        {"stop-bits code 3", 8, 3, 0},
        {"parity code 7", 8, 0, 7},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        SerialSettings settings = Port(m_port);
        settings.dataBits = c.dataBits;
        settings.stopBits = c.stopBits;
        settings.parity = c.parity;
        Win32SerialDevice device;
        EXPECT_EQ(device.Open(settings), PORT_ERR_COMM_STATE);
        EXPECT_EQ(device.GetOpenFailure(), OpenFailure::LineSettings);
        EXPECT_FALSE(device.IsOpen());
        EXPECT_FALSE(device.Close());
        // Nothing of the failed open is held: the exclusive open succeeds again.
        EXPECT_EQ(device.Open(Port(m_port)), PORT_ERR_NONE);
        EXPECT_EQ(device.GetOpenFailure(), OpenFailure::None);
    }
}

TEST_F(Win32Port, CloseFromAnotherThreadEndsAWaitAtOnce) {
    Win32SerialDevice device;
    ASSERT_EQ(device.Open(Port(m_port)), PORT_ERR_NONE);
    std::atomic<bool> waiting{false};
    WaitResult result = WaitResult::Received;
    Clock::duration waited{};
    std::thread waiter([&] {
        waiting = true;
        const auto start = Clock::now();
        result = device.WaitForData(20000);
        waited = Clock::now() - start;
    });
    while (!waiting) {
        std::this_thread::yield();
    }
    // Give the waiter time to enter its wait; Close must end it either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(device.Close());
    waiter.join();
    EXPECT_EQ(result, WaitResult::Stopped);
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_FALSE(device.IsOpen());
}

class Win32PortPair : public Win32Port {
protected:
    void SetUp() override {
        Win32Port::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_peerPort = EnvPort("ATSMS_WIN_TEST_PEER_PORT");
        if (m_peerPort.empty()) {
            GTEST_SKIP() << "ATSMS_WIN_TEST_PEER_PORT names no COM port";
        }
        ASSERT_EQ(m_local.Open(Port(m_port)), PORT_ERR_NONE);
        ASSERT_EQ(m_peer.Open(Port(m_peerPort)), PORT_ERR_NONE);
        // Opening does not purge: drop what an earlier test left on the line.
        std::uint8_t stale[256];
        for (Win32SerialDevice* device : {&m_local, &m_peer}) {
            while (device->QueuedBytes() > 0 && device->ReadQueued(stale, sizeof stale) > 0) {
            }
        }
    }

    void TearDown() override {
        // Release the ports before the next test may take them.
        m_local.Close();
        m_peer.Close();
        Win32Port::TearDown();
    }

    bool Send(const std::string& text) {
        return m_peer.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    // Waits and reads in passes as the answer reader does, until `count` bytes or 5 s.
    std::string Receive(std::size_t count) {
        std::string received;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (received.size() < count && Clock::now() < deadline) {
            if (m_local.WaitForData(1000) != WaitResult::Received) {
                // A pass that found nothing pauses before the next, like the reader's.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            const long queued = m_local.QueuedBytes();
            if (queued < 0) {
                break;
            }
            std::uint8_t chunk[256];
            for (long left = queued; left > 0; left -= 256) {
                const long got =
                    m_local.ReadQueued(chunk, static_cast<std::size_t>(left < 256 ? left : 256));
                EXPECT_LE(got, 256);
                if (got > 0) {
                    received.append(reinterpret_cast<const char*>(chunk),
                                    static_cast<std::size_t>(got));
                }
            }
        }
        return received;
    }

    std::string m_peerPort;
    Win32SerialDevice m_local;
    Win32SerialDevice m_peer;
};

TEST_F(Win32PortPair, WaitsForAndReadsWhatArrivesExchangeAfterExchange) {
    // Each exchange leaves the wait re-armed or pending for the next.
    const std::vector<std::string> answers = {"\r\nOK\r\n", "+CMGS: 17\r\n\r\nOK\r\n",
                                              std::string("\0x\r\n", 4)};
    for (const std::string& answer : answers) {
        ASSERT_TRUE(Send(answer));
        EXPECT_EQ(Receive(answer.size()), answer);
    }
}

TEST_F(Win32PortPair, ReadsALongAnswerInChunks) {
    std::string answer;
    for (int i = 0; i < 600; ++i) {
        answer.push_back(static_cast<char>('0' + i % 10));
    }
    ASSERT_TRUE(Send(answer));
    EXPECT_EQ(Receive(answer.size()), answer);
}

TEST_F(Win32PortPair, AWaitLeftPendingByATimeOutIsTakenOverByTheNextWait) {
    // A zero limit times out while the driver still holds the wait. Each later wait must take
    // that one over: arming a second one while it is outstanding is refused.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        const WaitResult result = m_local.WaitForData(0);
        if (RunningUnderWine() && result == WaitResult::ResultFailed) {
            // Wine ends the taken-over wait at once, and signals its event a moment before
            // its result is there: a wait that looks in between finds the event set and the
            // result still missing.
            continue;
        }
        EXPECT_EQ(result, WaitResult::TimedOut);
    }

    // The answer arrives while nobody waits, as after a silent second.
    ASSERT_TRUE(Send("OK\r\n"));
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (m_local.QueuedBytes() < 4 && Clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(m_local.QueuedBytes(), 4);

    // The pending wait has ended with the answer, and the next wait reports it at once.
    const auto start = Clock::now();
    WaitResult next = m_local.WaitForData(3000);
    if (RunningUnderWine() && next == WaitResult::ResultFailed) {
        // Wine ends the pending wait as cancelled rather than with the answer; the wait
        // after it is armed afresh and sees the queued answer.
        next = m_local.WaitForData(3000);
    }
    EXPECT_EQ(next, WaitResult::Received);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    std::uint8_t answer[8];
    ASSERT_EQ(m_local.ReadQueued(answer, sizeof answer), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer), 4), "OK\r\n");
}

TEST_F(Win32PortPair, AWriteWithinItsLimitGoesOut) {
    const std::string command = "AT+CSQ\r";
    EXPECT_EQ(m_peer.WriteWithin(reinterpret_cast<const std::uint8_t*>(command.data()),
                                 command.size(), 2000),
              WriteResult::Written);
    EXPECT_EQ(Receive(command.size()), command);
}

TEST_F(Win32PortPair, AWriteThatCannotGoOutInTimeIsCancelledAtItsLimit) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << "under Wine the flood would reach the other tests sharing the pair";
    }
    // At 9600 baud a megabyte takes over a quarter of an hour.
    const std::vector<std::uint8_t> flood(1 << 20, 'x');
    const auto start = Clock::now();
    EXPECT_EQ(m_peer.WriteWithin(flood.data(), flood.size(), 300), WriteResult::TimedOut);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Win32PortPair, WaitWithNothingArrivingTimesOut) {
    const auto start = Clock::now();
    EXPECT_EQ(m_local.WaitForData(300), WaitResult::TimedOut);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(m_local.QueuedBytes(), 0);

    // The wait left pending by the time-out does not keep later data from being seen.
    ASSERT_TRUE(Send("OK\r\n"));
    EXPECT_EQ(Receive(4), "OK\r\n");
}

}  // namespace
}  // namespace atsms
