// The storages an AT+CPMS=? answer offers for reading and deleting (mem1), in the forms real
// modems write: three lists ("+CPMS: ("ME","MT","SM"),(...),(...)"), a flat list of three
// times n names (one Huawei module: "+CPMS: "ME","MT","SM""), a quote left out
// ("+CPMS: (ME", "SR"), ...").
#ifndef ATSMS_MODEM_STORAGE_OFFER_H
#define ATSMS_MODEM_STORAGE_OFFER_H

#include <string>
#include <vector>

namespace atsms {

// The names of mem1, each once, in the order given; empty when the answer names none. A flat
// list whose count is a multiple of three is three lists of a third each; another flat list
// is mem1 alone.
std::vector<std::string> OfferedStorages(const std::string& answer);

}  // namespace atsms

#endif
