#include "atsmsd/Duration.h"

namespace atsms::smsd {

namespace {

constexpr std::int64_t kLongestSeconds = kLongestDurationSeconds;

std::int64_t UnitSeconds(char unit) {
    switch (unit) {
        case 's':
            return 1;
        case 'm':
            return 60;
        case 'h':
            return 3600;
        case 'd':
            return 86400;
        case 'w':
            return 7 * 86400;
        default:
            return 0;
    }
}

}  // namespace

bool ParseDuration(std::string_view text, std::int64_t& seconds) {
    if (text.empty()) {
        return false;
    }
    std::int64_t total = 0;
    std::size_t i = 0;
    bool plain = true;
    while (i < text.size()) {
        std::int64_t number = 0;
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            number = number * 10 + (text[i] - '0');
            if (number > kLongestSeconds) {
                return false;
            }
            ++i;
        }
        if (i == start) {
            return false;
        }
        std::int64_t unit = 1;
        if (i < text.size()) {
            unit = UnitSeconds(text[i]);
            if (unit == 0) {
                return false;
            }
            plain = false;
            ++i;
        } else if (!plain || start != 0) {
            return false;  // "1h30": the last number needs its unit
        }
        total += number * unit;
        if (total > kLongestSeconds) {
            return false;
        }
    }
    seconds = total;
    return true;
}

int MinutesRoundedUp(std::int64_t seconds) {
    return static_cast<int>((seconds + 59) / 60);
}

}  // namespace atsms::smsd
