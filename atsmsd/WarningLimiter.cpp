#include "atsmsd/WarningLimiter.h"

namespace atsms::smsd {

namespace {

// Sources remembered before those whose period is over are forgotten.
constexpr std::size_t kMostSources = 4096;

}  // namespace

CWarningLimiter::CWarningLimiter(std::function<std::int64_t()> now, std::int64_t periodMs)
    : m_now(std::move(now)), m_nPeriodMs(periodMs) {}

bool CWarningLimiter::Admit(const std::string& source, std::int64_t& heldBack) {
    const std::int64_t now = m_now();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_sources.size() >= kMostSources && m_sources.count(source) == 0) {
        for (auto it = m_sources.begin(); it != m_sources.end();) {
            it = now - it->second.lineAt >= m_nPeriodMs ? m_sources.erase(it) : std::next(it);
        }
        if (m_sources.size() >= kMostSources) {
            // Every remembered source is within its period: so many sources at once are
            // written as one ("*"), not one each.
            Entry& all = m_sources["*"];
            if (now - all.lineAt < m_nPeriodMs && all.lineAt != 0) {
                ++all.heldBack;
                return false;
            }
            heldBack = all.heldBack;
            all = Entry{now, 0};
            return true;
        }
    }
    const auto found = m_sources.find(source);
    if (found != m_sources.end() && now - found->second.lineAt < m_nPeriodMs) {
        ++found->second.heldBack;
        return false;
    }
    heldBack = found == m_sources.end() ? 0 : found->second.heldBack;
    m_sources[source] = Entry{now, 0};
    return true;
}

}  // namespace atsms::smsd
