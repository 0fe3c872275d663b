// Rate limit of a repeated warning: one line per source and minute, with the count of those
// that were held back, so that a client refused in a loop cannot flood the log.
#ifndef ATSMS_SMSD_WARNING_LIMITER_H
#define ATSMS_SMSD_WARNING_LIMITER_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace atsms::smsd {

class CWarningLimiter {
public:
    // now: the time in ms; periodMs: one line per source within it.
    CWarningLimiter(std::function<std::int64_t()> now, std::int64_t periodMs = 60'000);

    // Whether a warning from source is written now; when it is, heldBack is the number of
    // warnings from that source not written since its last line.
    bool Admit(const std::string& source, std::int64_t& heldBack);

private:
    struct Entry {
        std::int64_t lineAt = 0;
        std::int64_t heldBack = 0;
    };

    std::function<std::int64_t()> m_now;
    std::int64_t m_nPeriodMs;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_sources;
};

}  // namespace atsms::smsd

#endif
