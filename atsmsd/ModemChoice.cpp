#include "atsmsd/ModemChoice.h"

#include <algorithm>
#include <ctime>
#include <mutex>

namespace atsms::smsd {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;

std::int64_t LocalToMs(std::tm local) {
    local.tm_isdst = -1;  // mktime finds whether summer time applies then
    return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

}  // namespace

const Route* FindRoute(const std::vector<Route>& routes, const std::string& number) {
    const Route* best = nullptr;
    for (const Route& route : routes) {
        if (number.compare(0, route.prefix.size(), route.prefix) == 0 &&
            (best == nullptr || route.prefix.size() > best->prefix.size())) {
            best = &route;
        }
    }
    return best;
}

std::vector<std::string> AllowedModems(const SendPlan& plan, const std::string& requested,
                                       const std::string& number, const std::string& claimer) {
    if (!requested.empty()) {
        return {requested};
    }
    if (plan.modems.empty()) {
        return {claimer};
    }
    if (const Route* route = FindRoute(plan.routes, number)) {
        return route->modems;
    }
    std::vector<std::string> all;
    for (const PlannedModem& modem : plan.modems) {
        all.push_back(modem.name);
    }
    return all;
}

LimitPeriods PeriodsAt(std::int64_t now) {
    // mktime reads the process's time zone anew each call (tzset), which the C library keeps
    // in one place: one call at a time, whichever store or thread asks.
    static std::mutex zone;
    std::lock_guard<std::mutex> lock(zone);
    LimitPeriods periods;
    periods.hourAgo = now - kHourMs;
    const std::time_t seconds = static_cast<std::time_t>(now / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::tm day = local;
    day.tm_hour = 0;
    day.tm_min = 0;
    day.tm_sec = 0;
    periods.dayStart = LocalToMs(day);
    day.tm_mday += 1;
    periods.nextDay = LocalToMs(day);
    std::tm month = local;
    month.tm_mday = 1;
    month.tm_hour = 0;
    month.tm_min = 0;
    month.tm_sec = 0;
    periods.monthStart = LocalToMs(month);
    month.tm_mon += 1;
    periods.nextMonth = LocalToMs(month);
    return periods;
}

std::int64_t CountsSince(const ModemLimits& limits, const LimitPeriods& periods, std::int64_t now) {
    return std::min({periods.hourAgo, periods.monthStart, now - limits.minIntervalMs});
}

std::int64_t LimitOpensAt(const ModemLimits& limits, const ModemCounts& counts,
                          const LimitPeriods& periods, std::int64_t now) {
    std::int64_t opens = 0;
    if (limits.minIntervalMs > 0 && counts.lastSentAt > 0 &&
        counts.lastSentAt + limits.minIntervalMs > now) {
        opens = counts.lastSentAt + limits.minIntervalMs;
    }
    if (limits.maxPerHour > 0 && counts.lastHour >= limits.maxPerHour) {
        opens = std::max(opens, counts.firstInHour + kHourMs);
    }
    if (limits.maxPerDay > 0 && counts.today >= limits.maxPerDay) {
        opens = std::max(opens, periods.nextDay);
    }
    if (limits.maxPerMonth > 0 && counts.thisMonth >= limits.maxPerMonth) {
        opens = std::max(opens, periods.nextMonth);
    }
    return opens > now ? opens : 0;
}

std::string TurnOf(const std::string& asking, const std::vector<std::string>& candidates,
                   const std::vector<int>& lastHour, const std::set<std::string>& given) {
    std::string chosen;
    int fewest = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& name = candidates[i];
        if (given.count(name) != 0) {
            continue;
        }
        if (chosen.empty() || lastHour[i] < fewest || (lastHour[i] == fewest && name == asking)) {
            chosen = name;
            fewest = lastHour[i];
        }
    }
    return chosen;
}

}  // namespace atsms::smsd
