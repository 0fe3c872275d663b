#include "serial/ComPort.h"

#include <gtest/gtest.h>

#include "support/FakeModem.h"
#include "support/WriteLimitDevice.h"

namespace atsms {
namespace {

using test::FakeModem;
using test::VirtualClock;

class ComPortTest : public ::testing::Test {
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeModem> fake = std::make_shared<FakeModem>(clock);
    CComPort port{fake, clock};

    bool Write(const std::string& s) {
        return port.Write(reinterpret_cast<const std::uint8_t*>(s.data()),
                          static_cast<std::uint32_t>(s.size()));
    }
    std::string Data() const {
        return std::string(reinterpret_cast<const char*>(port.GetData()),
                           static_cast<std::size_t>(port.GetDataLength()));
    }
};

TEST_F(ComPortTest, DefaultsAndSettingsReachTheDevice) {
    EXPECT_EQ(port.m_strPortName, "COM1");
    EXPECT_EQ(port.m_nBaudRate, 9600);
    EXPECT_EQ(port.m_nDataBits, 8);
    EXPECT_EQ(port.m_nStopBits, 0);
    EXPECT_EQ(port.m_nParity, 0);
    EXPECT_EQ(port.m_nPortError, 0);
    EXPECT_EQ(port.GetAnswer(), ANSWER_NONE);
    port.m_strPortName = "/dev/ttyUSB3";
    port.m_nBaudRate = 115200;
    port.m_nParity = 2;
    ASSERT_EQ(port.Open(), 1);
    EXPECT_EQ(fake->LastSettings().portName, "/dev/ttyUSB3");
    EXPECT_EQ(fake->LastSettings().baudRate, 115200);
    EXPECT_EQ(fake->LastSettings().parity, 2);
}

TEST_F(ComPortTest, FailedOpenKeepsTheStepsCodeAndALaterOpenLeavesIt) {
    for (const PortError code : {PORT_ERR_OPEN, PORT_ERR_COMM_STATE, PORT_ERR_COMM_TIMEOUTS,
                                 PORT_ERR_EVENT, PORT_ERR_COMM_MASK}) {
        fake->openResult = code;
        EXPECT_EQ(port.Open(), 0);
        EXPECT_EQ(port.m_nPortError, code);
        EXPECT_FALSE(port.IsOpen());
    }
    fake->openResult = PORT_ERR_NONE;
    EXPECT_EQ(port.Open(), 1);
    EXPECT_EQ(port.m_nPortError, PORT_ERR_COMM_MASK);
}

TEST_F(ComPortTest, CloseReportsOnlyAnOpenDevice) {
    EXPECT_EQ(port.Close(), 0);
    ASSERT_EQ(port.Open(), 1);
    EXPECT_EQ(port.Close(), 1);
    EXPECT_EQ(port.Close(), 0);
    EXPECT_EQ(port.m_nPortError, 0);
}

TEST_F(ComPortTest, WriteKeepsACopyWhateverTheOutcome) {
    ASSERT_EQ(port.Open(), 1);
    EXPECT_TRUE(Write("ATZ\r"));
    EXPECT_EQ(std::string(port.GetWriteBuffer().begin(), port.GetWriteBuffer().end()), "ATZ\r");
    EXPECT_TRUE(Write(""));
    EXPECT_TRUE(port.GetWriteBuffer().empty());
    fake->failWrites = true;
    EXPECT_FALSE(Write("AT\r"));
    EXPECT_EQ(port.m_nPortError, PORT_ERR_WRITE);
    EXPECT_EQ(std::string(port.GetWriteBuffer().begin(), port.GetWriteBuffer().end()), "AT\r");
}

TEST_F(ComPortTest, ClosedPortFailsWritesWaitsAndReads) {
    EXPECT_FALSE(Write("AT\r"));
    EXPECT_EQ(port.m_nPortError, PORT_ERR_WRITE);
    const std::uint64_t before = clock->Now();
    EXPECT_EQ(port.WaitForData(1000), 0);
    EXPECT_EQ(port.m_nPortError, PORT_ERR_WAIT);
    EXPECT_EQ(clock->Now() - before, 200u);
    EXPECT_EQ(port.Read(1000), 0);
}

TEST_F(ComPortTest, ReadTimesOutAfterThePauseAndTheLimit) {
    ASSERT_EQ(port.Open(), 1);
    EXPECT_EQ(port.Read(1000), -2);
    EXPECT_EQ(port.GetDataLength(), 0);
    EXPECT_EQ(port.m_nPortError, PORT_ERR_TIMEOUT);
    EXPECT_EQ(clock->Now(), 1200u);
}

TEST_F(ComPortTest, ReadPausesEvenWhenBytesAreWaiting) {
    ASSERT_EQ(port.Open(), 1);
    fake->DeliverAt(0, "OK\r\n");
    EXPECT_EQ(port.Read(1000), 4);
    EXPECT_EQ(Data(), "OK\r\n");
    EXPECT_EQ(clock->Now(), 200u);
}

TEST_F(ComPortTest, ReadsTheQueueInChunksOfAtMost256) {
    ASSERT_EQ(port.Open(), 1);
    fake->DeliverAt(0, std::string(600, 'x'));
    EXPECT_EQ(port.Read(1000), 600);
    EXPECT_EQ(fake->ReadRequests(), (std::vector<std::size_t>{256, 256, 88}));
}

TEST_F(ComPortTest, WaitResultsMapToPortErrors) {
    ASSERT_EQ(port.Open(), 1);
    const struct {
        WaitResult wait;
        int error;
        int read;
    } cases[] = {{WaitResult::Stopped, PORT_ERR_STOPPED, -1},
                 {WaitResult::TimedOut, PORT_ERR_TIMEOUT, -2},
                 {WaitResult::Failed, PORT_ERR_WAIT, 0},
                 {WaitResult::ResultFailed, PORT_ERR_WAIT_RESULT, 0},
                 {WaitResult::HungUp, PORT_ERR_HUNG_UP, -1}};
    for (const auto& c : cases) {
        fake->forcedWait = c.wait;
        EXPECT_EQ(port.Read(100), c.read);
        EXPECT_EQ(port.m_nPortError, c.error);
    }
}

TEST_F(ComPortTest, AHangUpIsRememberedUntilTheNextOpen) {
    ASSERT_EQ(port.Open(), 1);
    EXPECT_FALSE(port.IsHungUp());
    fake->forcedWait = WaitResult::HungUp;
    EXPECT_EQ(port.Read(10000), -1);
    EXPECT_TRUE(port.IsHungUp());
    EXPECT_EQ(clock->Now(), 200u);  // the pause only, not the limit
    fake->forcedWait = WaitResult::Received;
    fake->openResult = PORT_ERR_OPEN;
    EXPECT_EQ(port.Open(), 0);
    EXPECT_TRUE(port.IsHungUp());
    fake->openResult = PORT_ERR_NONE;
    EXPECT_EQ(port.Open(), 1);
    EXPECT_FALSE(port.IsHungUp());
}

TEST(ComPortWrite, TheLimitReachesTheDeviceAndItsResultMapsToPortErrors) {
    const struct {
        WriteResult result;
        bool written;
        int error;
        bool hungUp;
    } cases[] = {{WriteResult::Written, true, PORT_ERR_NONE, false},
                 {WriteResult::TimedOut, false, PORT_ERR_WRITE, false},
                 {WriteResult::Failed, false, PORT_ERR_WRITE, false},
                 {WriteResult::HungUp, false, PORT_ERR_HUNG_UP, true}};
    for (const auto& c : cases) {
        const auto clock = std::make_shared<VirtualClock>();
        const auto device =
            std::make_shared<test::WriteLimitDevice>(std::make_shared<FakeModem>(clock));
        CComPort port{device, clock};
        ASSERT_EQ(port.Open(), 1);
        device->writeResult = c.result;
        const std::uint8_t at[] = {'A', 'T', '\r'};
        EXPECT_EQ(port.Write(at, 3, 1500), c.written);
        EXPECT_EQ(port.m_nPortError, c.error);
        EXPECT_EQ(port.IsHungUp(), c.hungUp);
        EXPECT_EQ(port.GetWriteBuffer().size(), 3u);
        EXPECT_EQ(port.Write(at, 3), c.written);
        EXPECT_EQ(device->Limits(),
                  (std::vector<std::uint32_t>{1500, ISerialDevice::kNoTimeLimit}));
    }
}

TEST_F(ComPortTest, UnqueryableQueueReadsAsFailure) {
    ASSERT_EQ(port.Open(), 1);
    fake->DeliverAt(0, "OK\r\n");
    fake->failQueueQuery = true;
    EXPECT_EQ(port.Read(1000), -1);
}

}  // namespace
}  // namespace atsms
