// The rules that choose the modem of a message, shared by every database backend: the modems
// a message may use (its own modem, else the longest matching route, else all), the calendar
// periods of the limits in the service's time zone, when a SIM's limits let it send again,
// and the even spread (fewest sends in the last hour, ties to the modem that asks).
#ifndef ATSMS_SMSD_MODEM_CHOICE_H
#define ATSMS_SMSD_MODEM_CHOICE_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "atsmsd/Store.h"

namespace atsms::smsd {

// The route whose prefix is the longest one that number starts with (as written: a national
// number is not made international); nullptr for none.
const Route* FindRoute(const std::vector<Route>& routes, const std::string& number);

// The modems that may send a message to number: the requested one, else those of its route,
// else every planned modem; with nothing planned, claimer alone.
std::vector<std::string> AllowedModems(const SendPlan& plan, const std::string& requested,
                                       const std::string& number, const std::string& claimer);

// The periods that limits count in, at a moment: the last hour, and the calendar day and
// month in the local time zone with the starts of the next ones.
struct LimitPeriods {
    std::int64_t hourAgo = 0;
    std::int64_t dayStart = 0;
    std::int64_t nextDay = 0;
    std::int64_t monthStart = 0;
    std::int64_t nextMonth = 0;
};
LimitPeriods PeriodsAt(std::int64_t now);

// The earliest time a query must look back to for the counts of these limits.
std::int64_t CountsSince(const ModemLimits& limits, const LimitPeriods& periods, std::int64_t now);

// When the modem may send again under its limits: 0 when it may now.
std::int64_t LimitOpensAt(const ModemLimits& limits, const ModemCounts& counts,
                          const LimitPeriods& periods, std::int64_t now);

// Whose turn a message is among candidates (the modems that could take it now, with their
// sends in the last hour), passing over those already left an older message by the same claim
// (given): the one that sent fewest, among equals the one asking (else the first). Empty when
// none is left. So of several messages due at once the oldest goes to the modem that sent
// fewest, the next to the next one, and the modem asking takes the one that is its turn
// rather than wait; a modem left its turn is woken for it.
std::string TurnOf(const std::string& asking, const std::vector<std::string>& candidates,
                   const std::vector<int>& lastHour, const std::set<std::string>& given);

}  // namespace atsms::smsd

#endif
