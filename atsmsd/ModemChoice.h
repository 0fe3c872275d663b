// The rules that choose the modem of a message, shared by every database backend: the modems
// a message may use (its own modem, else the longest matching route, else all), the calendar
// periods of the limits in the service's time zone, when a SIM's limits let it send again,
// and the even spread (fewest sends in the last hour, ties to the modem that asks).
#ifndef ATSMS_SMSD_MODEM_CHOICE_H
#define ATSMS_SMSD_MODEM_CHOICE_H

#include <cstdint>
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

// Whether the modem asking takes a message that candidates (the modems that could take it now,
// with their sends in the last hour) may have: when none of them sent fewer. Among equals the
// one asking takes it; a modem that sent fewer is left its turn (it is woken for it).
bool IsTurnOf(const std::string& asking, const std::vector<std::string>& candidates,
              const std::vector<int>& lastHour);

}  // namespace atsms::smsd

#endif
