// USSD requests of the API handed to the worker of their modem, which runs each between two
// sends, and their outcomes handed back.
#ifndef ATSMS_SMSD_USSD_DESK_H
#define ATSMS_SMSD_USSD_DESK_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "atsmsd/ModemLink.h"

namespace atsms::smsd {

struct UssdRequest {
    std::uint64_t id = 0;
    std::string code;
    std::vector<std::string> replies;
};

class CUssdDesk {
public:
    // notify wakes the workers (a request waits); set before the workers start.
    void SetNotify(std::function<void()> notify) { m_notify = std::move(notify); }

    // The API's side: hands code and replies to modem's worker and waits up to ms for the
    // outcome; nullopt when none came in time (a request not yet taken is withdrawn).
    std::optional<UssdOutcome> Ask(const std::string& modem, const std::string& code,
                                   const std::vector<std::string>& replies, std::int64_t ms);
    // The worker's side: the oldest request for modem, now its own to answer.
    std::optional<UssdRequest> Take(const std::string& modem);
    void Answer(std::uint64_t id, UssdOutcome outcome);

private:
    struct Entry {
        UssdRequest request;
        std::string modem;
        bool taken = false;
        std::optional<UssdOutcome> outcome;
    };

    std::function<void()> m_notify;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::list<Entry> m_entries;
    std::uint64_t m_nextId = 1;
};

}  // namespace atsms::smsd

#endif
