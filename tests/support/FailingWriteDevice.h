// A device in front of the fake modem that refuses the writes beginning with a given text,
// so that a test can fail one command of a dialogue and let the others through.
#ifndef ATSMS_TESTS_FAILING_WRITE_DEVICE_H
#define ATSMS_TESTS_FAILING_WRITE_DEVICE_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <atsms/Platform.h>

#include "support/FakeModem.h"

namespace atsms::test {

class FailingWriteDevice final : public ISerialDevice {
public:
    explicit FailingWriteDevice(std::shared_ptr<FakeModem> inner) : m_inner(std::move(inner)) {}

    // Writes that begin with prefix fail from now on; an empty prefix fails none.
    void FailWritesStartingWith(std::string prefix) { m_prefix = std::move(prefix); }
    const std::vector<std::string>& Refused() const { return m_refused; }

    PortError Open(const SerialSettings& settings) override { return m_inner->Open(settings); }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    bool Close() override { return m_inner->Close(); }
    bool Write(const std::uint8_t* data, std::size_t count) override {
        const std::string bytes(reinterpret_cast<const char*>(data), count);
        if (!m_prefix.empty() && bytes.compare(0, m_prefix.size(), m_prefix) == 0) {
            m_refused.push_back(bytes);
            return false;
        }
        return m_inner->Write(data, count);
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
    std::string m_prefix;
    std::vector<std::string> m_refused;
};

}  // namespace atsms::test

#endif
