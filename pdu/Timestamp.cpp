// GSM 03.40 time stamps (seven swapped semi-octet pairs) as 20YY-MM-DD hh:mm:ss text, and
// as ISO 8601 with the offset of the time-zone octet.
#include "pdu/SMSPDU.h"

namespace atsms {

namespace {

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void AppendTimestamp(std::string& out, std::string_view text) {
    if (text.size() != 14) {
        return;
    }
    // Year, month, day, hour, minute and second, each octet with its two digits swapped; the
    // time-zone octet is not shown. Characters are copied unchecked.
    char stamp[] = "20YY-MM-DD hh:mm:ss";
    for (size_t field = 0; field < 6; ++field) {
        stamp[2 + 3 * field] = text[2 * field + 1];
        stamp[3 + 3 * field] = text[2 * field];
    }
    out.append(stamp, sizeof stamp - 1);
}

void AppendTimestampISO(std::string& out, std::string_view text) {
    if (text.size() != 14) {
        return;
    }
    for (std::size_t at = 0; at < 13; ++at) {
        if (!IsDecimalDigit(text[at])) {
            return;
        }
    }
    // The time zone in quarter hours: the digits swapped like the others, the high digit's
    // bit 3 giving the sign (set: behind UTC).
    int high = text[13] - '0';
    if (text[13] >= 'A' && text[13] <= 'F') {
        high = text[13] - 'A' + 10;
    } else if (text[13] >= 'a' && text[13] <= 'f') {
        high = text[13] - 'a' + 10;
    } else if (!IsDecimalDigit(text[13])) {
        return;
    }
    const bool behind = (high & 0x08) != 0;
    const int quarters = (high & 0x07) * 10 + (text[12] - '0');
    // Written into out's own room: 25 characters would not fit a string's short buffer, and
    // decoding into a reused record must not allocate.
    const std::size_t start = out.size();
    AppendTimestamp(out, text);
    out[start + 10] = 'T';
    const int minutes = quarters * 15;
    const char zone[] = {behind ? '-' : '+',
                         static_cast<char>('0' + minutes / 600),
                         static_cast<char>('0' + minutes / 60 % 10),
                         ':',
                         static_cast<char>('0' + minutes % 60 / 10),
                         static_cast<char>('0' + minutes % 10)};
    out.append(zone, sizeof zone);
}

void DecodeTimestamp(std::string& out, std::string text) {
    AppendTimestamp(out, text);
}

}  // namespace atsms
