#include "atsmsd/SendTally.h"

#include <algorithm>

namespace atsms::smsd {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;
// A clock going back further than this is a clock set back.
constexpr std::int64_t kClockStepMs = 1000;

bool Earlier(const TalliedSend& send, std::int64_t at) {
    return send.sentAt < at;
}

}  // namespace

std::optional<int> CSendTally::LastHour(const std::string& modem, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_modems.find(modem);
    if (found == m_modems.end() || found->second.phase != Phase::Loaded) {
        return std::nullopt;
    }
    Modem& tally = found->second;
    // The sends that left the hour are gone: a clock set back would need them again. Claims
    // side by side ask with times a little apart, which changes the count by no more than
    // the sends of those milliseconds an hour ago.
    if (now < tally.lastNow - kClockStepMs) {
        m_modems.erase(found);
        return std::nullopt;
    }
    tally.lastNow = std::max(tally.lastNow, now);
    while (!tally.sends.empty() && tally.sends.front().sentAt <= tally.lastNow - kHourMs) {
        tally.sends.pop_front();
    }
    return static_cast<int>(tally.sends.size());
}

bool CSendTally::BeginLoad(const std::string& modem) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modems.emplace(modem, Modem()).second;
}

void CSendTally::Load(const std::string& modem, const std::vector<TalliedSend>& sends,
                      std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_modems.find(modem);
    if (found == m_modems.end() || found->second.phase != Phase::Loading) {
        return;
    }
    Modem& tally = found->second;
    tally.lastNow = now;
    tally.sends.assign(sends.begin(), sends.end());
    std::stable_sort(
        tally.sends.begin(), tally.sends.end(),
        [](const TalliedSend& a, const TalliedSend& b) { return a.sentAt < b.sentAt; });
    // Applied once: whether the rows read had these or not, adding what is there and removing
    // what is not change nothing.
    for (const auto& [added, send] : tally.pending) {
        Erase(tally, send);
        if (added) {
            Insert(tally, send);
        }
    }
    tally.pending.clear();
    tally.phase = tally.sends.size() > kMostSends ? Phase::Untallied : Phase::Loaded;
    if (tally.phase == Phase::Untallied) {
        tally.sends.clear();
    }
}

void CSendTally::AbandonLoad(const std::string& modem) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_modems.find(modem);
    if (found != m_modems.end() && found->second.phase == Phase::Loading) {
        m_modems.erase(found);
    }
}

void CSendTally::Add(const std::string& modem, const TalliedSend& send) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_modems.find(modem);
    if (found == m_modems.end()) {
        return;  // loaded from the database when first asked for
    }
    Modem& tally = found->second;
    if (tally.phase == Phase::Loading) {
        tally.pending.emplace_back(true, send);
    } else if (tally.phase == Phase::Loaded) {
        Insert(tally, send);
        if (tally.sends.size() > kMostSends) {
            tally.phase = Phase::Untallied;
            tally.sends.clear();
        }
    }
}

void CSendTally::Remove(const std::string& modem, const TalliedSend& send) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_modems.find(modem);
    if (found == m_modems.end()) {
        return;
    }
    Modem& tally = found->second;
    if (tally.phase == Phase::Loading) {
        tally.pending.emplace_back(false, send);
    } else if (tally.phase == Phase::Loaded) {
        Erase(tally, send);
    }
}

void CSendTally::Insert(Modem& modem, const TalliedSend& send) {
    // Claims of one modem come one after the other: nearly always at the end.
    auto at = modem.sends.end();
    while (at != modem.sends.begin() && std::prev(at)->sentAt > send.sentAt) {
        --at;
    }
    modem.sends.insert(at, send);
}

void CSendTally::Erase(Modem& modem, const TalliedSend& send) {
    auto at = std::lower_bound(modem.sends.begin(), modem.sends.end(), send.sentAt, Earlier);
    for (; at != modem.sends.end() && at->sentAt == send.sentAt; ++at) {
        if (at->messageId == send.messageId) {
            modem.sends.erase(at);
            return;
        }
    }
}

}  // namespace atsms::smsd
