// Receiving messages: list the storage, read and decode the first message that has not
// failed to read in this connection, keep its fields, delete it; the received-message
// getters.
#include <atsms/GSMModem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modem/ModemExtras.h"
#include "modem/StoredListing.h"
#include "modem/TextUtil.h"
#include "pdu/PDUVerdict.h"
#include "pdu/SMSPDU.h"
#include "text/Decimal.h"

namespace {

constexpr int kListAll = 4;  // received unread and read, stored unsent and sent
// The modem needs these to gather the listing and the message; an early answer does not
// shorten them.
constexpr std::uint32_t kListWaitMs = 5000;
constexpr std::uint32_t kReadWaitMs = 1000;

// Where the field list of an information line begins: just behind the colon of its
// first marker line, or behind the first colon of the text when the marker is missing.
// npos when there is no colon at all.
std::size_t FieldsStart(const std::string& text, const char* marker) {
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) {
        return at + std::strlen(marker);
    }
    const std::size_t colon = text.find(':');
    return colon == std::string::npos ? std::string::npos : colon + 1;
}

// The TPDU length that a listing header line announces: its last field, up to the line end;
// -1 when the line has no further field.
long AnnouncedLength(const std::string& listing, std::size_t fieldsStart) {
    const std::size_t lineEnd = listing.find_first_of("\r\n", fieldsStart);
    const std::string line = listing.substr(
        fieldsStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - fieldsStart);
    const std::size_t comma = line.rfind(',');
    return comma == std::string::npos ? -1 : atsms::ParseDecimal(line.substr(comma + 1));
}

bool Contains(const std::vector<atsms::CListedMessage>& messages,
              const atsms::CListedMessage& message) {
    return std::any_of(
        messages.begin(), messages.end(), [&message](const atsms::CListedMessage& other) {
            return other.m_nIndex == message.m_nIndex && other.m_nLength == message.m_nLength;
        });
}

// The entries of a listing behind the first one, whose fields begin at firstFields; each on
// a "+CMGL:" header line of its own, with a comma behind its index on that line.
void AddLaterEntries(const std::string& listing, std::size_t firstFields,
                     std::vector<atsms::CListedMessage>& listed) {
    constexpr std::size_t kMarkerLength = 6;  // "+CMGL:"
    for (std::size_t at = listing.find("+CMGL:", firstFields); at != std::string::npos;
         at = listing.find("+CMGL:", at + kMarkerLength)) {
        const std::size_t fields = at + kMarkerLength;
        const std::size_t after = listing.find_first_of(",\r\n", fields);
        if (after == std::string::npos || listing[after] != ',') {
            continue;
        }
        const long index = atsms::ParseDecimal(listing.substr(fields, after - fields));
        if (index >= 0) {
            listed.push_back({static_cast<int>(index), AnnouncedLength(listing, fields)});
        }
    }
}

}  // namespace

int CGSMModem::DoReadSMS() {
    // Unlike a send, a read makes one attempt only, whichever step fails.
    if (!m_bModemReady && !PrepareModem(nullptr)) {
        return -1;
    }
    m_bModemReady = true;
    int index = -1;
    if (!DoGetSMSIndex(index)) {
        return 255;
    }
    const int type = _DoReadSMS(index);
    if (type == -1 && m_pExtras) {
        // It stays stored; the next calls take the messages listed after it.
        m_pExtras->m_aUnreadable.push_back({index, m_pExtras->m_nChosenLength});
    }
    return type;
}

bool CGSMModem::DoGetSMSIndex(int& index) {
    char command[32];
    std::snprintf(command, sizeof command, "AT+CMGL=%d\r", kListAll);
    if (!DoATCommand(command)) {
        return false;
    }
    Pause(kListWaitMs);
    if (DoReadModemAnswer() != ANSWER_CMGL) {
        return false;
    }
    // Leftovers of an earlier answer or an unsolicited line ("+CMTI: "SM",3") may stand
    // before the listing and carry colons of their own.
    const std::string listing = GetModemReadBuffer();
    const std::size_t start = FieldsStart(listing, "+CMGL:");
    if (start == std::string::npos) {
        SetLastError(atsms::ERR_INVALID_SMS_INDEX);
        return false;
    }
    const std::size_t comma = listing.find(',', start);
    if (comma == std::string::npos) {
        SetLastError(atsms::ERR_INVALID_SMS_INDEX);
        return false;
    }
    const long value = atsms::ParseDecimal(listing.substr(start, comma - start));
    if (value < 0) {
        SetLastError(atsms::ERR_INVALID_SMS_INDEX);
        return false;
    }
    if (m_pExtras == nullptr) {
        index = static_cast<int>(value);
        return true;
    }
    std::vector<atsms::CListedMessage> listed = {
        {static_cast<int>(value), AnnouncedLength(listing, start)}};
    AddLaterEntries(listing, start, listed);

    // A failed message that is no longer listed has been deleted: its index may come back
    // with a new message of the same length.
    std::vector<atsms::CListedMessage>& unreadable = m_pExtras->m_aUnreadable;
    unreadable.erase(std::remove_if(unreadable.begin(), unreadable.end(),
                                    [&listed](const atsms::CListedMessage& failed) {
                                        return !Contains(listed, failed);
                                    }),
                     unreadable.end());
    for (const atsms::CListedMessage& message : listed) {
        if (!Contains(unreadable, message)) {
            index = message.m_nIndex;
            m_pExtras->m_nChosenLength = message.m_nLength;
            return true;
        }
    }
    // Every listed message has failed to read in this connection.
    SetLastError(atsms::ERR_INVALID_SMS_LENGTH);
    return false;
}

int CGSMModem::_DoReadSMS(int index) {
    const int type = DoReadStoredSMS(index);
    if (type == -1 || type == 255) {
        return type;
    }
    // The message has been kept; a failed deletion only means that it is read again.
    DoDeleteSMS(index);
    return type;
}

int CGSMModem::DoReadStoredSMS(int index) {
    constexpr int kNotRead = 255;
    char command[32];
    std::snprintf(command, sizeof command, "AT+CMGR=%d\r", index);
    if (!DoATCommand(command)) {
        return kNotRead;
    }
    Pause(kReadWaitMs);
    const _ModemAnswerEnum answer = DoReadModemAnswer();
    if (answer != ANSWER_CMGR && answer != ANSWER_OK && answer != ANSWER_OK_NUMERIC) {
        return kNotRead;
    }

    // The header line: "+CMGR:" status "," [alpha] "," length, then the PDU line; some phones
    // put the index in front ("+CMGR: 4,1,,151"). The length is the last field either way.
    std::string text = GetModemReadBuffer();
    const std::size_t start = FieldsStart(text, "+CMGR:");
    if (start != std::string::npos) {
        text.erase(0, start);
    }
    const std::size_t lineFeed = text.find('\n');
    const std::vector<std::string> fields =
        atsms::HeaderFields(text.substr(0, lineFeed == std::string::npos ? 0 : lineFeed));
    const int storedStatus = atsms::StoredStatusOf(fields.size() >= 4 ? fields[1] : fields[0]);
    const std::string lengthField = fields.back();
    text.erase(0, lineFeed == std::string::npos ? 0 : lineFeed + 1);
    if (m_pExtras) {
        m_pExtras->m_nRecvIndex = index;
        m_pExtras->m_strRecvStorage = m_pExtras->m_strStorage;
        m_pExtras->m_nRecvStoredStatus = storedStatus;
        m_pExtras->m_strRecvPDU = text.substr(0, text.find_first_of("\r\n"));
        m_pExtras->m_nRecvMessageType = -1;
    }
    const long tpduOctets = atsms::ParseDecimal(lengthField);
    if (tpduOctets < 1 || !atsms::HoldsWholePDU(text, tpduOctets)) {
        SetLastError(atsms::ERR_INVALID_SMS_LENGTH);
        return -1;
    }
    return DecodeReceivedPDU(text);
}

int CGSMModem::DecodeReceivedPDU(const std::string& text) {
    // The decoder reads only the run of hexadecimal digits at the start, so the line end and
    // the final result behind it do no harm.
    atsms::CSMSPDU pdu;
    pdu.m_strPDU = text;
    pdu.Decode();
    if (pdu.m_nVerdict != atsms::kPDUReadable) {
        // Nothing of it is handed over; the caller keeps where it is stored and its raw PDU.
        SetLastError(atsms::ERR_INVALID_SMS_LENGTH);
        if (m_pExtras) {
            m_pExtras->m_strRecvPDU = text.substr(0, text.find_first_of("\r\n"));
            m_pExtras->m_nRecvMessageType = -1;
        }
        return -1;
    }

    m_strRecvSenderPhoneNumber = pdu.m_strPhoneNumber;
    m_strRecvText = pdu.GetText();
    m_strRecvServiceCentreTimestamp = pdu.GetServiceCentreTimestamp();
    m_strRecvTimestamp = pdu.GetDischargeTime();
    m_nRecvStatusReport = pdu.m_nStatus;
    m_nRecvReferenceNumber = pdu.m_nMessageReference;
    const int type = pdu.m_nMessageType;
    if (m_pExtras) {
        atsms::CModemExtras& extras = *m_pExtras;
        extras.m_strRecvTextUTF8 = pdu.m_strTextUTF8;
        extras.m_strRecvSenderUTF8 = pdu.m_strSenderUTF8;
        extras.m_strRecvUserData = pdu.m_strUserDataHex;
        extras.m_nRecvDataCodingScheme = pdu.m_nDataCodingScheme;
        extras.m_nRecvMessageClass = pdu.m_nMessageClass;
        extras.m_nRecvConcatReference = pdu.m_nConcatReference;
        extras.m_nRecvConcatPart = pdu.m_nConcatPart;
        extras.m_nRecvConcatTotal = pdu.m_nConcatTotal;
        extras.m_strRecvTimestampISO = pdu.m_strDischargeTimeISO;
        extras.m_strRecvServiceCentreTimestampISO = pdu.m_strServiceCentreTimestampISO;
        extras.m_strRecvPDU = text.substr(0, text.find_first_of("\r\n"));
        extras.m_nRecvMessageType = type;
    }
    return type;
}

void CGSMModem::ClearReceivedFields() {
    m_strRecvSenderPhoneNumber.clear();
    m_strRecvText.clear();
    m_strRecvServiceCentreTimestamp.clear();
    m_strRecvTimestamp.clear();
    m_nRecvStatusReport = -1;
    m_nRecvReferenceNumber = -1;
    if (m_pExtras) {
        atsms::CModemExtras& extras = *m_pExtras;
        extras.m_strRecvTextUTF8.clear();
        extras.m_strRecvSenderUTF8.clear();
        extras.m_strRecvUserData.clear();
        extras.m_nRecvDataCodingScheme = -1;
        extras.m_nRecvMessageClass = -1;
        extras.m_nRecvConcatReference = -1;
        extras.m_nRecvConcatPart = -1;
        extras.m_nRecvConcatTotal = -1;
        extras.m_strRecvTimestampISO.clear();
        extras.m_strRecvServiceCentreTimestampISO.clear();
        extras.m_strRecvPDU.clear();
        extras.m_nRecvMessageType = -1;
        extras.m_nRecvIndex = -1;
        extras.m_strRecvStorage.clear();
        extras.m_nRecvStoredStatus = -1;
    }
}

bool CGSMModem::DoDeleteSMS(int index) {
    char command[32];
    std::snprintf(command, sizeof command, "AT+CMGD=%d\r", index);
    if (!DoATCommand(command)) {
        return false;
    }
    const _ModemAnswerEnum answer = DoReadModemAnswer();
    return answer == ANSWER_OK || answer == ANSWER_OK_NUMERIC;
}

std::string CGSMModem::GetRecvSMSTimestamp() const {
    return m_strRecvTimestamp;
}

std::string CGSMModem::GetRecvSMSServiceCentreTimestamp() const {
    return m_strRecvServiceCentreTimestamp;
}

int CGSMModem::GetRecvSMSStatusReport() const {
    return m_nRecvStatusReport;
}

int CGSMModem::GetRecvSMSReferenceNumber() const {
    return m_nRecvReferenceNumber;
}

std::string CGSMModem::GetRecvSMSSenderPhoneNumber() const {
    return m_strRecvSenderPhoneNumber;
}

std::string CGSMModem::GetRecvSMSText() const {
    return m_strRecvText;
}

std::string CGSMModem::GetRecvSMSTextUTF8() const {
    return m_pExtras ? m_pExtras->m_strRecvTextUTF8 : std::string();
}

std::string CGSMModem::GetRecvSMSSenderUTF8() const {
    return m_pExtras ? m_pExtras->m_strRecvSenderUTF8 : std::string();
}

std::string CGSMModem::GetRecvSMSUserData() const {
    return m_pExtras ? m_pExtras->m_strRecvUserData : std::string();
}

int CGSMModem::GetRecvSMSDataCodingScheme() const {
    return m_pExtras ? m_pExtras->m_nRecvDataCodingScheme : -1;
}

int CGSMModem::GetRecvSMSMessageClass() const {
    return m_pExtras ? m_pExtras->m_nRecvMessageClass : -1;
}

int CGSMModem::GetRecvSMSConcatReference() const {
    return m_pExtras ? m_pExtras->m_nRecvConcatReference : -1;
}

int CGSMModem::GetRecvSMSConcatPart() const {
    return m_pExtras ? m_pExtras->m_nRecvConcatPart : -1;
}

int CGSMModem::GetRecvSMSConcatTotal() const {
    return m_pExtras ? m_pExtras->m_nRecvConcatTotal : -1;
}

std::string CGSMModem::GetRecvSMSTimestampISO() const {
    return m_pExtras ? m_pExtras->m_strRecvTimestampISO : std::string();
}

std::string CGSMModem::GetRecvSMSServiceCentreTimestampISO() const {
    return m_pExtras ? m_pExtras->m_strRecvServiceCentreTimestampISO : std::string();
}

int CGSMModem::GetRecvSMSIndex() const {
    return m_pExtras ? m_pExtras->m_nRecvIndex : -1;
}

std::string CGSMModem::GetRecvSMSStorage() const {
    return m_pExtras ? m_pExtras->m_strRecvStorage : std::string();
}

int CGSMModem::GetRecvSMSStoredStatus() const {
    return m_pExtras ? m_pExtras->m_nRecvStoredStatus : -1;
}

std::string CGSMModem::GetRecvSMSPDU() const {
    return m_pExtras ? m_pExtras->m_strRecvPDU : std::string();
}

int CGSMModem::GetRecvSMSMessageType() const {
    return m_pExtras ? m_pExtras->m_nRecvMessageType : -1;
}
