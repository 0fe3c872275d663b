// A scripted in-memory serial device that plays a modem on the virtual clock.
//
// A script is a queue of expected writes; each expected write, when it arrives, schedules
// its reply chunks at virtual times relative to the write. Bytes can also be scheduled at
// absolute times. Waits advance the virtual clock to the next arrival, or by the full limit.
#ifndef ATSMS_TESTS_FAKE_MODEM_H
#define ATSMS_TESTS_FAKE_MODEM_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <atsms/Platform.h>

#include "support/VirtualClock.h"

namespace atsms::test {

struct Chunk {
    std::uint32_t afterMs;  // after the write (or the previous schedule point)
    std::string bytes;
};

struct WriteRecord {
    std::string bytes;
    std::uint64_t atMs;
};

class FakeModem final : public ISerialDevice {
public:
    explicit FakeModem(std::shared_ptr<VirtualClock> clock) : m_clock(std::move(clock)) {}

    // When command is written, reply arrives afterMs later, in one piece.
    FakeModem& On(const std::string& command, const std::string& reply, std::uint32_t afterMs = 0);
    // When command is written, the chunks arrive at their offsets from the write.
    FakeModem& OnChunks(const std::string& command, std::vector<Chunk> chunks);
    // When command is written, nothing comes back.
    FakeModem& Silent(const std::string& command);
    // The modem's echo of the command, then "\r\n" + reply (echo on, as after ATE1).
    FakeModem& Echo(const std::string& command, const std::string& reply,
                    std::uint32_t afterMs = 0);
    // Bytes that arrive at an absolute virtual time, whatever is written.
    void DeliverAt(std::uint64_t atMs, const std::string& bytes);

    // Failure injection.
    PortError openResult = PORT_ERR_NONE;
    bool failWrites = false;
    bool failQueueQuery = false;
    WaitResult forcedWait = WaitResult::Received;  // anything else is returned by every wait

    // Observations.
    const std::vector<WriteRecord>& Writes() const { return m_writes; }
    std::vector<std::string> WrittenCommands() const;
    const std::vector<std::string>& Unexpected() const { return m_unexpected; }
    std::size_t PendingExpectations() const { return m_script.size(); }
    const std::vector<std::size_t>& ReadRequests() const { return m_readRequests; }
    const SerialSettings& LastSettings() const { return m_settings; }
    int OpenCount() const { return m_openCount; }
    std::size_t Arrived() const;
    void ClearObservations() {
        m_writes.clear();
        m_unexpected.clear();
        m_readRequests.clear();
    }

    PortError Open(const SerialSettings& settings) override;
    bool IsOpen() const override { return m_open; }
    bool Close() override;
    bool Write(const std::uint8_t* data, std::size_t count) override;
    WaitResult WaitForData(std::uint32_t timeoutMs) override;
    long QueuedBytes() override;
    long ReadQueued(std::uint8_t* buffer, std::size_t max) override;

private:
    struct Expectation {
        std::string command;
        std::vector<Chunk> chunks;
    };
    struct Pending {
        std::uint64_t atMs;
        std::string bytes;
    };

    void MoveArrived();

    std::shared_ptr<VirtualClock> m_clock;
    std::deque<Expectation> m_script;
    std::vector<Pending> m_pending;  // sorted by time
    std::string m_queue;             // arrived, not yet read
    std::vector<WriteRecord> m_writes;
    std::vector<std::string> m_unexpected;
    std::vector<std::size_t> m_readRequests;
    SerialSettings m_settings;
    bool m_open = false;
    int m_openCount = 0;
};

}  // namespace atsms::test

#endif
