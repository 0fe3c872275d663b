// Time as the simulator sees it: a monotonic clock for pacing and the wall clock for the
// time stamps of the messages it stores. Injected, so the AT logic runs without sleeping.
#ifndef ATSMS_SIM_CLOCK_H
#define ATSMS_SIM_CLOCK_H

#include <chrono>

namespace atsms::sim {

using Micros = std::chrono::microseconds;

// A wall-clock moment as a GSM time stamp carries it: local time and its offset from UTC.
struct Timestamp {
    int year = 2000;  // four digits; the PDU keeps the last two
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zoneQuarters = 0;  // offset from UTC in quarters of an hour, may be negative
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Micros Now() const = 0;
    virtual Timestamp WallNow() const = 0;
};

class SystemClock final : public Clock {
public:
    Micros Now() const override;
    Timestamp WallNow() const override;
};

}  // namespace atsms::sim

#endif
