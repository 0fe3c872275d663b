// The "+CUSD:" line of a USSD answer as text: found in what the modem sent and taken apart.
#ifndef ATSMS_MODEM_USSD_LINES_H
#define ATSMS_MODEM_USSD_LINES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace atsms {

// "+CUSD: <m>[,<str>[,<dcs>]]": the status, the string without its quotes (quoted, it may
// run over several lines, as text menus do) and the scheme, -1 when the line has none.
struct UssdLine {
    int status = -1;
    std::string str;
    int dcs = -1;
};

enum class UssdSearch {
    Found,       // a whole line, at [begin, end) with its line end
    Incomplete,  // a "+CUSD:" line whose end has not arrived yet
    None,
};

// Looks for the first "+CUSD:" line at a line start in text; lines of that name that cannot
// be read are passed over.
UssdSearch FindUssdLine(std::string_view text, UssdLine& line, std::size_t& begin,
                        std::size_t& end);

// The set of an AT+CSCS? answer's information line ('+CSCS: "UCS2"', quoted or not), empty
// when it has none.
std::string CharsetNameOf(const std::string& info);

}  // namespace atsms

#endif
