// The Win32 backend on real COM ports. Without a port only the refusals are tested; with
// ATSMS_WIN_TEST_PORT (a COM port name, e.g. COM5) the open, exclusive and close rules too;
// with ATSMS_WIN_TEST_PEER_PORT as well (the other end of a null-modem pair) the data path.
#include "platform/win32/Win32SerialDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialDevice.h"

namespace atsms {
namespace {

using Clock = std::chrono::steady_clock;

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

class MissingPort : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingPort, IsRefusedWithOpenErrorAndStaysClosed) {
    const auto device = MakeSystemSerialDevice();
    EXPECT_EQ(device->Open(Port(GetParam())), PORT_ERR_OPEN);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(device->Close());

    // A closed device refuses everything without touching an OS handle.
    const std::uint8_t at[] = {'A', 'T', '\r'};
    std::uint8_t buffer[16];
    EXPECT_FALSE(device->Write(at, sizeof at));
    EXPECT_EQ(device->WaitForData(0), WaitResult::Failed);
    EXPECT_EQ(device->QueuedBytes(), -1);
    EXPECT_EQ(device->ReadQueued(buffer, sizeof buffer), -1);
}

INSTANTIATE_TEST_SUITE_P(Win32SerialDevice, MissingPort,
                         ::testing::Values("COM199", "NOSUCHPORT", "COM0"));

class OnePort : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = EnvPort("ATSMS_WIN_TEST_PORT");
        if (m_port.empty()) {
            GTEST_SKIP() << "ATSMS_WIN_TEST_PORT names no COM port";
        }
    }
    std::string m_port;
};

TEST_F(OnePort, OpensConfiguresAndClosesOnce) {
    Win32SerialDevice device;
    ASSERT_EQ(device.Open(Port(m_port)), PORT_ERR_NONE);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_TRUE(device.Close());
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(device.Close());
}

TEST_F(OnePort, SecondOpenIsRefusedAndTheFirstKeepsWorking) {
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

TEST_F(OnePort, OpenOnAnOpenDeviceReopensWithTheNewSettings) {
    Win32SerialDevice device;
    ASSERT_EQ(device.Open(Port(m_port, 9600)), PORT_ERR_NONE);
    ASSERT_EQ(device.Open(Port(m_port, 19200)), PORT_ERR_NONE);
    EXPECT_TRUE(device.IsOpen());

    // Still exclusively ours, and one Close releases it.
    Win32SerialDevice other;
    EXPECT_EQ(other.Open(Port(m_port)), PORT_ERR_OPEN);
    EXPECT_TRUE(device.Close());
    EXPECT_FALSE(device.Close());
}

TEST_F(OnePort, CloseFromAnotherThreadEndsAWaitAtOnce) {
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

class PortPair : public OnePort {
protected:
    void SetUp() override {
        OnePort::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_peerPort = EnvPort("ATSMS_WIN_TEST_PEER_PORT");
        if (m_peerPort.empty()) {
            GTEST_SKIP() << "ATSMS_WIN_TEST_PEER_PORT names no COM port";
        }
        ASSERT_EQ(m_local.Open(Port(m_port)), PORT_ERR_NONE);
        ASSERT_EQ(m_peer.Open(Port(m_peerPort)), PORT_ERR_NONE);
    }

    bool Send(const std::string& text) {
        return m_peer.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    // Waits and reads as the serial channel does, until `count` bytes or a failed wait.
    std::string Receive(std::size_t count) {
        std::string received;
        while (received.size() < count) {
            if (m_local.WaitForData(2000) != WaitResult::Received) {
                break;
            }
            const long queued = m_local.QueuedBytes();
            if (queued < 0) {
                break;
            }
            std::uint8_t chunk[256];
            for (long left = queued; left > 0; left -= 256) {
                const long got = m_local.ReadQueued(chunk, left < 256 ? left : 256);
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

TEST_F(PortPair, WaitsForAndReadsWhatArrivesExchangeAfterExchange) {
    // Each exchange leaves the wait re-armed or pending for the next.
    const std::vector<std::string> answers = {"\r\nOK\r\n", "+CMGS: 17\r\n\r\nOK\r\n",
                                              std::string("\0x\r\n", 4)};
    for (const std::string& answer : answers) {
        ASSERT_TRUE(Send(answer));
        EXPECT_EQ(Receive(answer.size()), answer);
    }
}

TEST_F(PortPair, ReadsALongAnswerInChunks) {
    std::string answer;
    for (int i = 0; i < 600; ++i) {
        answer.push_back(static_cast<char>('0' + i % 10));
    }
    ASSERT_TRUE(Send(answer));
    EXPECT_EQ(Receive(answer.size()), answer);
}

TEST_F(PortPair, WaitWithNothingArrivingTimesOut) {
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
