// The four ranges of the relative validity period, each a first octet, a step and the minutes
// where it starts.
#include "pdu/ValidityPeriod.h"

namespace atsms {

namespace {

struct Range {
    int firstOctet;
    int lastOctet;
    int baseMinutes;  // the minutes of firstOctet - 1
    int stepMinutes;
};

constexpr int kDay = 24 * 60;
constexpr int kWeek = 7 * kDay;

constexpr Range kRanges[] = {
    {0, 143, 0, 5},                // 5 minutes to 12 hours in 5 minutes
    {144, 167, 12 * 60, 30},       // 12.5 to 24 hours in 30 minutes
    {168, 196, kDay, kDay},        // 2 to 30 days in days
    {197, 255, 4 * kWeek, kWeek},  // 5 to 63 weeks in weeks
};

int RangeEnd(const Range& range) {
    return range.baseMinutes + (range.lastOctet - range.firstOctet + 1) * range.stepMinutes;
}

}  // namespace

int RelativeValidityOctet(int minutes) {
    if (minutes < 1) {
        return -1;
    }
    for (const Range& range : kRanges) {
        if (minutes <= RangeEnd(range)) {
            const int above = minutes > range.baseMinutes ? minutes - range.baseMinutes : 1;
            const int steps = (above + range.stepMinutes - 1) / range.stepMinutes;
            return range.firstOctet + steps - 1;
        }
    }
    return 255;
}

int RelativeValidityMinutes(int octet) {
    for (const Range& range : kRanges) {
        if (octet <= range.lastOctet) {
            return range.baseMinutes + (octet - range.firstOctet + 1) * range.stepMinutes;
        }
    }
    return kLongestValidityMinutes;
}

}  // namespace atsms
