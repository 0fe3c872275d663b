#include "support/FakeModem.h"

#include <algorithm>
#include <cstring>

namespace atsms::test {

FakeModem& FakeModem::On(const std::string& command, const std::string& reply,
                         std::uint32_t afterMs) {
    return OnChunks(command, {{afterMs, reply}});
}

FakeModem& FakeModem::OnChunks(const std::string& command, std::vector<Chunk> chunks) {
    m_script.push_back({command, std::move(chunks)});
    return *this;
}

FakeModem& FakeModem::Silent(const std::string& command) {
    return OnChunks(command, {});
}

FakeModem& FakeModem::Echo(const std::string& command, const std::string& reply,
                           std::uint32_t afterMs) {
    return OnChunks(command, {{0, command}, {afterMs, "\r\n" + reply}});
}

void FakeModem::DeliverAt(std::uint64_t atMs, const std::string& bytes) {
    Pending p{atMs, bytes};
    const auto pos =
        std::upper_bound(m_pending.begin(), m_pending.end(), p,
                         [](const Pending& a, const Pending& b) { return a.atMs < b.atMs; });
    m_pending.insert(pos, std::move(p));
}

std::vector<std::string> FakeModem::WrittenCommands() const {
    std::vector<std::string> out;
    for (const WriteRecord& w : m_writes) {
        out.push_back(w.bytes);
    }
    return out;
}

std::size_t FakeModem::Arrived() const {
    return m_queue.size();
}

PortError FakeModem::Open(const SerialSettings& settings) {
    m_settings = settings;
    ++m_openCount;
    if (openResult != PORT_ERR_NONE) {
        m_open = false;
        return openResult;
    }
    m_open = true;
    return PORT_ERR_NONE;
}

bool FakeModem::Close() {
    const bool was = m_open;
    m_open = false;
    return was;
}

bool FakeModem::Write(const std::uint8_t* data, std::size_t count) {
    std::string bytes(reinterpret_cast<const char*>(data), count);
    const std::uint64_t now = m_clock->Now();
    m_writes.push_back({bytes, now});
    if (failWrites || !m_open) {
        return false;
    }
    if (m_script.empty() || m_script.front().command != bytes) {
        m_unexpected.push_back(bytes);
        return true;
    }
    Expectation e = std::move(m_script.front());
    m_script.pop_front();
    for (Chunk& c : e.chunks) {
        DeliverAt(now + c.afterMs, c.bytes);
    }
    return true;
}

void FakeModem::MoveArrived() {
    const std::uint64_t now = m_clock->Now();
    std::size_t n = 0;
    while (n < m_pending.size() && m_pending[n].atMs <= now) {
        m_queue += m_pending[n].bytes;
        ++n;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
}

WaitResult FakeModem::WaitForData(std::uint32_t timeoutMs) {
    if (!m_open) {
        return WaitResult::Failed;
    }
    if (forcedWait != WaitResult::Received) {
        if (forcedWait == WaitResult::TimedOut) {
            m_clock->Advance(timeoutMs);
        }
        return forcedWait;
    }
    MoveArrived();
    if (!m_queue.empty()) {
        return WaitResult::Received;
    }
    // Only bytes that are not empty wake a wait.
    for (const Pending& p : m_pending) {
        if (p.bytes.empty()) {
            continue;
        }
        if (p.atMs <= m_clock->Now() + timeoutMs) {
            m_clock->AdvanceTo(p.atMs);
            MoveArrived();
            return WaitResult::Received;
        }
        break;
    }
    m_clock->Advance(timeoutMs);
    MoveArrived();
    return WaitResult::TimedOut;
}

long FakeModem::QueuedBytes() {
    if (failQueueQuery) {
        return -1;
    }
    MoveArrived();
    return static_cast<long>(m_queue.size());
}

long FakeModem::ReadQueued(std::uint8_t* buffer, std::size_t max) {
    m_readRequests.push_back(max);
    const std::size_t n = std::min(max, m_queue.size());
    std::memcpy(buffer, m_queue.data(), n);
    m_queue.erase(0, n);
    return static_cast<long>(n);
}

}  // namespace atsms::test
