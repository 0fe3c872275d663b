// The notification side of the dialogue as text: the settings a modem offers for AT+CNMI
// (its AT+CNMI=? answer) and the one chosen from them, the message service of AT+CSMS?, and
// the notification lines themselves.
#ifndef ATSMS_MODEM_NOTIFICATION_LINES_H
#define ATSMS_MODEM_NOTIFICATION_LINES_H

#include <string>
#include <vector>

namespace atsms {

// The values of each parenthesised list of an AT+CNMI=? answer
// ("+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)"), in order; ranges are spread out.
std::vector<std::vector<int>> OfferedValues(const std::string& line);

// The AT+CNMI commands to try, best first, for what the modem offers (an empty offer when it
// did not say): messages announced when stored (mt 1), never handed over directly; status
// reports stored and announced (ds 2) before handed over directly (ds 1); indications kept
// while the line is busy (mode 2) before discarded (mode 1); no cell broadcasts; buffered
// indications flushed (bfr 0).
std::vector<std::string> NotificationCommands(const std::vector<std::vector<int>>& offered);

// The message service of an AT+CSMS? answer ("+CSMS: 1,1,1,1"), -1 when there is none.
int MessageServiceOf(const std::string& line);

// A notification line: which kind (NOTIFY_MESSAGE for "+CMTI:", NOTIFY_REPORT_STORED for
// "+CDSI:", NOTIFY_REPORT for "+CDS:"), else -1.
int NotificationKindOf(const std::string& line);

// The storage and index of a "+CMTI:" or "+CDSI:" line ('+CMTI: "SM",3'); false when it has
// no index.
bool ParseStoredNotification(const std::string& line, std::string& storage, int& index);

// The PDU of a "+CDS: length\r\nPDU" notification with its service-centre part first, as a
// listing gives it: a PDU of exactly the announced TPDU octets has none and gets an empty
// one ("00"). False when the length or the PDU is missing.
bool ParseDirectReport(const std::string& notification, std::string& pdu, long& tpduOctets);

}  // namespace atsms

#endif
