#include "cli/LoggingDevice.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace atsms::cli {
namespace {

// A device that records writes and hands out queued reads.
class StubDevice final : public ISerialDevice {
public:
    PortError Open(const SerialSettings& settings) override {
        opened = settings;
        m_open = openResult == PORT_ERR_NONE;
        return openResult;
    }
    bool IsOpen() const override { return m_open; }
    bool Close() override {
        const bool was = m_open;
        m_open = false;
        return was;
    }
    bool Write(const std::uint8_t* data, std::size_t count) override {
        return WriteWithin(data, count, kNoTimeLimit) == WriteResult::Written;
    }
    WriteResult WriteWithin(const std::uint8_t* data, std::size_t count,
                            std::uint32_t timeoutMs) override {
        written.append(reinterpret_cast<const char*>(data), count);
        limits.push_back(timeoutMs);
        return writeResult;
    }
    WaitResult WaitForData(std::uint32_t) override {
        return reads.empty() ? WaitResult::TimedOut : WaitResult::Received;
    }
    long QueuedBytes() override {
        return reads.empty() ? 0 : static_cast<long>(reads.front().size());
    }
    long ReadQueued(std::uint8_t* buffer, std::size_t max) override {
        if (reads.empty()) {
            return 0;
        }
        const std::string piece = reads.front().substr(0, max);
        reads.pop_front();
        std::copy(piece.begin(), piece.end(), buffer);
        return static_cast<long>(piece.size());
    }

    PortError openResult = PORT_ERR_NONE;
    WriteResult writeResult = WriteResult::Written;
    SerialSettings opened;
    std::string written;
    std::vector<std::uint32_t> limits;
    std::deque<std::string> reads;

private:
    bool m_open = false;
};

struct Fixture {
    std::shared_ptr<StubDevice> inner = std::make_shared<StubDevice>();
    std::string log;
    LoggingDevice device{
        inner, {"9753"}, [this](const std::string& line) { log += line; }, [] { return 1.5; }};

    void Write(const std::string& text) {
        ASSERT_TRUE(device.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    std::string Read() {
        std::uint8_t buffer[256];
        const long n = device.ReadQueued(buffer, sizeof buffer);
        return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
};

TEST(LoggingDevice, PassesBytesThroughUnchangedAndLogsThemMasked) {
    Fixture f;
    SerialSettings settings;
    settings.portName = "/dev/pts/7";
    settings.parity = 2;
    settings.stopBits = 2;
    ASSERT_EQ(f.device.Open(settings), PORT_ERR_NONE);
    EXPECT_EQ(f.inner->opened.portName, "/dev/pts/7");

    f.Write("AT+CPIN=12345678,9753\r");
    EXPECT_EQ(f.inner->written, "AT+CPIN=12345678,9753\r");  // the modem gets the real codes

    f.inner->reads = {"AT+CPIN=1234", "5678,9753\r\r\nOK\r\n"};
    EXPECT_EQ(f.Read(), "AT+CPIN=1234");
    EXPECT_EQ(f.Read(), "5678,9753\r\r\nOK\r\n");
    EXPECT_TRUE(f.device.Close());

    EXPECT_EQ(f.log,
              "   1.500 open /dev/pts/7 9600 8E2\n"
              "   1.500 -> AT+CPIN=****\\r\n"
              "   1.500 <- AT+CPIN=****\n"
              "   1.500 <- \\r\\r\\nOK\\r\\n\n"
              "   1.500 close\n");
    EXPECT_EQ(f.log.find("1234"), std::string::npos);
    EXPECT_EQ(f.log.find("9753"), std::string::npos);
}

TEST(LoggingDevice, AFailedOpenIsLoggedAndAnEmptyReadIsNot) {
    Fixture f;
    f.inner->openResult = PORT_ERR_OPEN;
    EXPECT_EQ(f.device.Open(SerialSettings{}), PORT_ERR_OPEN);
    EXPECT_EQ(f.Read(), "");
    EXPECT_FALSE(f.device.Close());
    EXPECT_EQ(f.log, "   1.500 open COM1 9600 8N1 failed\n");
}

TEST(LoggingDevice, PassesTheWriteLimitOnAndReportsItsResult) {
    Fixture f;
    const std::uint8_t at[] = {'A', 'T', '\r'};
    for (const WriteResult result :
         {WriteResult::Written, WriteResult::TimedOut, WriteResult::Failed, WriteResult::HungUp}) {
        f.inner->writeResult = result;
        EXPECT_EQ(f.device.WriteWithin(at, 3, 2500), result);
    }
    EXPECT_FALSE(f.device.Write(at, 3));
    EXPECT_EQ(f.inner->limits,
              (std::vector<std::uint32_t>{2500, 2500, 2500, 2500, ISerialDevice::kNoTimeLimit}));
}

}  // namespace
}  // namespace atsms::cli
