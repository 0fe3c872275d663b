// The stored messages as the modem lists and reads them: the "+CMGL:" entries of a listing,
// the stored status of a header, and whether a PDU line arrived whole.
#ifndef ATSMS_MODEM_STORED_LISTING_H
#define ATSMS_MODEM_STORED_LISTING_H

#include <string>
#include <vector>

namespace atsms {

// A message of a storage listing with everything the listing gives of it.
struct CStoredEntry {
    int m_nIndex = -1;
    int m_nStatus = -1;   // SMS_STORED_..., -1 when the listing gives none that is known
    long m_nLength = -1;  // the TPDU octets the header announces
    std::string m_strPDU;
};

// The stored status of a header field: 0 to 3 in PDU mode, or the text-mode names
// ("REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", quoted or not); -1 for anything else.
int StoredStatusOf(const std::string& field);

// The fields of a header line behind its marker, split at the commas that stand outside
// quotes (an alpha field may hold one), each trimmed of blanks; at least one, "" for an
// empty line.
std::vector<std::string> HeaderFields(const std::string& line);

// Every entry of a listing answer: each "+CMGL: index,stat,[alpha],length" header at a line
// start, with the PDU line that follows it (empty when none has arrived). Headers whose index
// is not a number are passed over; lines in between (unsolicited ones) do no harm.
std::vector<CStoredEntry> ParseListing(const std::string& answer);

// Whether the PDU text begins with the whole service-centre part and the TPDU octets that the
// header announces. A read can end before the line is complete, and a cut message must not
// be decoded as if it were whole.
bool HoldsWholePDU(const std::string& rest, long tpduOctets);

}  // namespace atsms

#endif
