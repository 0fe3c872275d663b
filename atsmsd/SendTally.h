// The sends of the last hour of this service's modems, kept in memory: the even spread weighs
// the modems at every claim, and counting their rows in the database costs a statement whose
// work grows with the traffic of the hour. A modem's tally is loaded from the database once
// (its sends of the last hour), then follows the sends committed since.
#ifndef ATSMS_SMSD_SEND_TALLY_H
#define ATSMS_SMSD_SEND_TALLY_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace atsms::smsd {

// A send as the database keeps it: its message and when it was claimed.
struct TalliedSend {
    std::int64_t messageId = 0;
    std::int64_t sentAt = 0;
};

class CSendTally {
public:
    // More sends than this in an hour and a modem is counted by the database again: a bound on
    // the memory.
    static constexpr std::size_t kMostSends = 1'000'000;

    // The sends of modem after now minus an hour; nullopt while its tally is not loaded (then
    // BeginLoad and Load), or after the clock was set back or it passed kMostSends.
    std::optional<int> LastHour(const std::string& modem, std::int64_t now);

    // Loading: the sends added or removed from BeginLoad on are applied again to what the
    // database gave, which may or may not have seen them, so none is counted twice or lost.
    // False when the modem is loaded, being loaded, or no longer tallied.
    bool BeginLoad(const std::string& modem);
    // sends: the modem's rows after since, as read after BeginLoad; now: the time read for.
    void Load(const std::string& modem, const std::vector<TalliedSend>& sends, std::int64_t now);
    // The read failed: the next claim tries again.
    void AbandonLoad(const std::string& modem);

    // A send committed, or taken back (its row deleted).
    void Add(const std::string& modem, const TalliedSend& send);
    void Remove(const std::string& modem, const TalliedSend& send);

private:
    enum class Phase { Loading, Loaded, Untallied };
    struct Modem {
        Phase phase = Phase::Loading;
        // By time; sends of the same time in no order.
        std::deque<TalliedSend> sends;
        std::int64_t lastNow = 0;
        // What came while loading: true for added.
        std::vector<std::pair<bool, TalliedSend>> pending;
    };
    static void Insert(Modem& modem, const TalliedSend& send);
    static void Erase(Modem& modem, const TalliedSend& send);

    std::mutex m_mutex;
    std::map<std::string, Modem> m_modems;
};

}  // namespace atsms::smsd

#endif
