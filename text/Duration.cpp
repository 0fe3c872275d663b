#include "text/Duration.h"

namespace atsms {

namespace {

long MinutesPerUnit(char unit) {
    switch (unit) {
        case 'm':
            return 1;
        case 'h':
            return 60;
        case 'd':
            return 24 * 60;
        case 'w':
            return 7 * 24 * 60;
        default:
            return 0;
    }
}

}  // namespace

bool ParseDurationMinutes(std::string_view text, long maxMinutes, long& minutes) {
    if (text.size() < 2) {
        return false;
    }
    const long unit = MinutesPerUnit(text.back());
    if (unit == 0) {
        return false;
    }
    long value = 0;
    for (std::size_t k = 0; k + 1 < text.size(); ++k) {
        const char c = text[k];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
        if (value * unit > maxMinutes) {
            return false;
        }
    }
    if (value == 0) {
        return false;
    }
    minutes = value * unit;
    return true;
}

}  // namespace atsms
