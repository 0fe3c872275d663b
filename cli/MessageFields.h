// The fields under which a message is shown by read and pdu decode.
#ifndef ATSMS_CLI_MESSAGE_FIELDS_H
#define ATSMS_CLI_MESSAGE_FIELDS_H

#include <string>
#include <vector>

#include "cli/Json.h"

namespace atsms::cli {

// Where a part of a concatenated message belongs: all -1 when the message is no part.
struct Concat {
    int reference = -1;
    int part = -1;   // 1 to total
    int total = -1;  // the number of parts

    bool IsPart() const { return total >= 1 && part >= 1 && part <= total; }
};

inline bool operator==(const Concat& a, const Concat& b) {
    return a.reference == b.reference && a.part == b.part && a.total == b.total;
}

// A message as the library gives it, with its texts in UTF-8.
struct MessageRecord {
    // 0 SMS-DELIVER, 1 SMS-SUBMIT, 2 SMS-STATUS-REPORT, kUnreadable for a stored message that
    // could not be decoded (pdu holds it as the modem gave it)
    int type = 0;
    std::string number;
    std::string text;
    std::string serviceCentreTime;
    std::string dischargeTime;
    int status = -1;
    int reference = -1;
    int dcs = -1;           // the data coding scheme, -1 when there is none
    int messageClass = -1;  // 0 to 3, -1 when the coding scheme gives none
    Concat concat;
    std::string data;           // the user data in hexadecimal when the text cannot carry it
    std::vector<Concat> parts;  // a message joined from its parts: theirs, in order
    // The time stamps in ISO 8601 with their offset, "" when the message has none.
    std::string serviceCentreTimeISO;
    std::string dischargeTimeISO;
    // Where the message is stored: its index (-1 when it is not), storage ("SM", "ME", "SR";
    // "" for the modem's default) and stored status (SMS_STORED_..., -1 when not stored).
    int index = -1;
    std::string storage;
    int storedStatus = -1;
    std::string pdu;  // the raw PDU of an unreadable message
};

constexpr int kUnreadable = -1;

// Whether a stored message came from the network (received unread or read) rather than
// being an outgoing one that the modem keeps (unsent, sent).
bool IsReceived(const MessageRecord& message);

// "unread", "read", "unsent" or "sent"; "" for any other value.
const char* StoredStatusName(int status);

// "deliver", "submit", "status-report" or "unreadable".
const char* MessageTypeName(int type);

// type, type_code, number, text, service_centre_time, discharge_time, status, status_text
// (null unless a status report), reference, dcs, class (or null), concat (null, or
// reference, part and total) and data (null when the text carries the message); a joined
// message adds parts, the concat of each of its parts.
// Also service_centre_time_iso and discharge_time_iso (null when absent), and for an
// unreadable message pdu, index and storage.
JsonFields MessageFields(const MessageRecord& message);

// MessageFields with index, storage and storage_status, for a listing.
JsonFields StoredMessageFields(const MessageRecord& message);

}  // namespace atsms::cli

#endif
