// GSM 03.40 time stamps (seven swapped semi-octet pairs) as 20YY-MM-DD hh:mm:ss text.
#include "pdu/SMSPDU.h"

namespace atsms {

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

void DecodeTimestamp(std::string& out, std::string text) {
    AppendTimestamp(out, text);
}

}  // namespace atsms
