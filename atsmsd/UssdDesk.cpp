#include "atsmsd/UssdDesk.h"

#include <algorithm>
#include <chrono>

namespace atsms::smsd {

std::optional<UssdOutcome> CUssdDesk::Ask(const std::string& modem, const std::string& code,
                                          const std::vector<std::string>& replies,
                                          std::int64_t ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    m_entries.push_back(Entry{UssdRequest{id, code, replies}, modem, false, std::nullopt});
    const auto entry = std::prev(m_entries.end());
    lock.unlock();
    if (m_notify) {
        m_notify();
    }
    lock.lock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // A request the worker took is waited for to its end: its dialogue with the modem is
    // under way and bounded by the modem's own limits.
    m_answered.wait_until(lock, deadline, [&] { return entry->outcome.has_value(); });
    if (!entry->outcome && entry->taken) {
        m_answered.wait(lock, [&] { return entry->outcome.has_value(); });
    }
    std::optional<UssdOutcome> outcome = std::move(entry->outcome);
    m_entries.erase(entry);
    return outcome;
}

std::optional<UssdRequest> CUssdDesk::Take(const std::string& modem) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& entry : m_entries) {
        if (entry.modem == modem && !entry.taken) {
            entry.taken = true;
            return entry.request;
        }
    }
    return std::nullopt;
}

void CUssdDesk::Answer(std::uint64_t id, UssdOutcome outcome) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Entry& entry : m_entries) {
            if (entry.request.id == id) {
                entry.outcome = std::move(outcome);
            }
        }
    }
    m_answered.notify_all();
}

}  // namespace atsms::smsd
