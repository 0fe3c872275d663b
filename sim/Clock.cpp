#include "sim/Clock.h"

#include <ctime>

namespace atsms::sim {

Micros SystemClock::Now() const {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
}

Timestamp SystemClock::WallNow() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Timestamp t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.zoneQuarters = static_cast<int>(local.tm_gmtoff / 900);
    return t;
}

}  // namespace atsms::sim
