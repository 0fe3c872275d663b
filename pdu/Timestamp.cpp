// GSM 03.40 time stamps (seven swapped semi-octet pairs) as 20YY-MM-DD hh:mm:ss text.
#include "pdu/SMSPDU.h"

namespace atsms {

void AppendTimestamp(std::string& out, std::string_view text) {
    if (text.size() != 14) {
        return;
    }
    // The time-zone octet (the last pair) is not shown; characters are copied unchecked.
    const char stamp[] = {'2',     '0',     text[1], text[0], '-',     text[3], text[2],
                          '-',     text[5], text[4], ' ',     text[7], text[6], ':',
                          text[9], text[8], ':',     text[11], text[10]};
    out.append(stamp, sizeof stamp);
}

void DecodeTimestamp(std::string& out, std::string text) {
    AppendTimestamp(out, text);
}

}  // namespace atsms
