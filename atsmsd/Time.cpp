#include "atsmsd/Time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace atsms::smsd {

namespace {

// Days from 1970-01-01 to the date (proleptic Gregorian), after H. Hinnant.
std::int64_t DaysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t{era} * 146097 + dayOfEra - 719468;
}

bool ReadNumber(const std::string& text, std::size_t at, std::size_t digits, int& value) {
    if (at + digits > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string FormatIsoTime(std::int64_t ms) {
    if (ms == 0) {
        return std::string();
    }
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::int64_t ParseTimestamp(const std::string& text) {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ReadNumber(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
        !ReadNumber(text, 5, 2, month) || text[7] != '-' || !ReadNumber(text, 8, 2, day) ||
        (text[10] != ' ' && text[10] != 'T') || !ReadNumber(text, 11, 2, hour) || text[13] != ':' ||
        !ReadNumber(text, 14, 2, minute) || text[16] != ':' || !ReadNumber(text, 17, 2, second) ||
        month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return 0;
    }
    const std::string zone = text.substr(19);
    std::int64_t epochSeconds = 0;
    if (zone.empty()) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        epochSeconds = static_cast<std::int64_t>(std::mktime(&local));
    } else {
        int offsetMinutes = 0;
        if (zone != "Z") {
            int zoneHours = 0;
            int zoneMinutes = 0;
            const std::size_t minutesAt = zone.size() > 3 && zone[3] == ':' ? 4 : 3;
            if ((zone[0] != '+' && zone[0] != '-') || !ReadNumber(zone, 1, 2, zoneHours) ||
                zone.size() != minutesAt + 2 || !ReadNumber(zone, minutesAt, 2, zoneMinutes)) {
                return 0;
            }
            offsetMinutes = (zoneHours * 60 + zoneMinutes) * (zone[0] == '-' ? -1 : 1);
        }
        epochSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 +
                       second - offsetMinutes * 60;
    }
    return epochSeconds * 1000;
}

bool ParseRfc3339(const std::string& text, std::int64_t& ms) {
    if (text.size() < 20 || (text[10] != 'T' && text[10] != 't')) {
        return false;
    }
    // The fraction of a second, to the millisecond.
    std::size_t zoneAt = 19;
    int fraction = 0;
    if (text[19] == '.') {
        std::size_t digits = 0;
        for (zoneAt = 20; zoneAt < text.size() && text[zoneAt] >= '0' && text[zoneAt] <= '9';
             ++zoneAt) {
            if (digits++ < 3) {
                fraction = fraction * 10 + (text[zoneAt] - '0');
            }
        }
        if (digits == 0) {
            return false;
        }
        for (; digits < 3; ++digits) {
            fraction *= 10;
        }
    }
    std::string zone = text.substr(zoneAt);
    if (zone == "z") {
        zone = "Z";
    }
    if (zone != "Z" && (zone.size() != 6 || zone[3] != ':')) {
        return false;
    }
    const std::int64_t whole = ParseTimestamp(text.substr(0, 10) + "T" + text.substr(11, 8) + zone);
    if (whole == 0) {
        return false;
    }
    ms = whole + fraction;
    return true;
}

}  // namespace atsms::smsd
