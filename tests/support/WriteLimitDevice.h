// A device in front of the fake modem that records the time limit of every write and can
// make writes end as a device would that stops taking bytes or is gone.
#ifndef ATSMS_TESTS_WRITE_LIMIT_DEVICE_H
#define ATSMS_TESTS_WRITE_LIMIT_DEVICE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <atsms/Platform.h>

#include "support/FakeModem.h"

namespace atsms::test {

class WriteLimitDevice final : public ISerialDevice {
public:
    explicit WriteLimitDevice(std::shared_ptr<FakeModem> inner) : m_inner(std::move(inner)) {}

    // Every write from now on ends with this result; Written passes them to the fake modem.
    WriteResult writeResult = WriteResult::Written;
    const std::vector<std::uint32_t>& Limits() const { return m_limits; }

    PortError Open(const SerialSettings& settings) override { return m_inner->Open(settings); }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    bool Close() override { return m_inner->Close(); }
    bool Write(const std::uint8_t* data, std::size_t count) override {
        return WriteWithin(data, count, kNoTimeLimit) == WriteResult::Written;
    }
    WriteResult WriteWithin(const std::uint8_t* data, std::size_t count,
                            std::uint32_t timeoutMs) override {
        m_limits.push_back(timeoutMs);
        if (writeResult != WriteResult::Written) {
            return writeResult;
        }
        return m_inner->Write(data, count) ? WriteResult::Written : WriteResult::Failed;
    }
    WaitResult WaitForData(std::uint32_t timeoutMs) override {
        return m_inner->WaitForData(timeoutMs);
    }
    long QueuedBytes() override { return m_inner->QueuedBytes(); }
    long ReadQueued(std::uint8_t* buffer, std::size_t max) override {
        return m_inner->ReadQueued(buffer, max);
    }

private:
    std::shared_ptr<FakeModem> m_inner;
    std::vector<std::uint32_t> m_limits;
};

}  // namespace atsms::test

#endif
