// The PDU record: its defaults, the SMS-SUBMIT encoder and the decoder of received PDUs.
#include "pdu/SMSPDU.h"

#include "pdu/AlphanumericAddress.h"
#include "pdu/DataCoding.h"
#include "pdu/GSMAlphabet.h"
#include "pdu/PDUVerdict.h"
#include "pdu/UserData.h"
#include "pdu/UserDataHeader.h"
#include "text/Hex.h"
#include "text/Trim.h"

namespace atsms {

namespace {

constexpr size_t kTimestampLength = 14;

// The part of text from pos on, at most count characters; empty past the end.
std::string_view Slice(std::string_view text, size_t pos, size_t count) {
    if (pos >= text.size()) {
        return {};
    }
    return text.substr(pos, count);
}

// Walks the PDU text from the front. Every read takes what is there, fewer characters near the
// end, so nothing is ever read outside the text; a read that found fewer marks the text short.
class PDUCursor {
public:
    explicit PDUCursor(std::string_view text) : m_text(text) {}

    std::string_view Take(size_t count) {
        const std::string_view piece = Slice(m_text, m_pos, count);
        m_pos += piece.size();
        m_bShort = m_bShort || piece.size() < count;
        return piece;
    }
    bool IsShort() const { return m_bShort; }
    // An octet that holds no hexadecimal digit leaves field as it was; its characters go anyway.
    void ReadOctet(int& field) { ReadHexPiece(Take(2), field); }
    std::string_view Rest() const { return Slice(m_text, m_pos, std::string_view::npos); }
    size_t Position() const { return m_pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    bool m_bShort = false;
};

// The first verdict found stands: later fields of a broken PDU do not replace it.
void Judge(CSMSPDU& pdu, int verdict) {
    if (pdu.m_nVerdict == kPDUReadable) {
        pdu.m_nVerdict = verdict;
    }
}

int DecodeAddressInto(CSMSPDU& pdu, std::string_view rest) {
    int digitCount = 0;
    ReadHexPiece(Slice(rest, 0, 2), digitCount);
    pdu.m_nAddressLength = digitCount;
    const int characters = digitCount + (digitCount & 1);  // odd counts end in a fill F
    pdu.m_nAddressType = -1;
    ReadHexPiece(Slice(rest, 2, 2), pdu.m_nAddressType);
    const std::string_view digits = Slice(rest, 4, static_cast<size_t>(characters));
    if (IsAlphanumericAddressType(pdu.m_nAddressType)) {
        DecodeAlphanumericAddress(digits, digitCount, pdu.m_strPhoneNumber, pdu.m_strSenderUTF8);
    } else {
        DecodeAddressDigits(digits, static_cast<size_t>(digitCount), pdu.m_nAddressType,
                            pdu.m_strPhoneNumber);
        pdu.m_strSenderUTF8 = pdu.m_strPhoneNumber;  // digits and * # a b c only: ASCII
    }
    return characters + 4;
}

void TakeTimestamp(CSMSPDU& pdu, PDUCursor& cursor, std::string& out, std::string& outISO) {
    const std::string_view stamp = cursor.Take(kTimestampLength);
    AppendTimestamp(out, stamp);
    AppendTimestampISO(outISO, stamp);
    if (stamp.size() == kTimestampLength && !HasDecimalDateAndTime(stamp)) {
        Judge(pdu, kPDUBadTimestamp);
    }
}

void TakeAddress(CSMSPDU& pdu, PDUCursor& cursor) {
    cursor.Take(static_cast<size_t>(DecodeAddressInto(pdu, cursor.Rest())));
    if (pdu.m_nAddressLength > kMostAddressDigits) {
        Judge(pdu, kPDUAddressTooLong);
    }
}

void TakeUserData(CSMSPDU& pdu, PDUCursor& cursor) {
    cursor.ReadOctet(pdu.m_nUserDataLength);
    const std::string_view data = cursor.Rest();
    DecodeUserData(pdu, data);
    const bool hasHeader =
        pdu.m_nFirstOctet >= 0 && (pdu.m_nFirstOctet & kUserDataHeaderIndicator) != 0;
    if (!cursor.IsShort() &&
        !UserDataFits(data, pdu.m_nAlphabet, pdu.m_nUserDataLength, hasHeader)) {
        Judge(pdu, kPDUCutShort);
    }
}

// TP-VPF of an SMS-SUBMIT says what follows the data coding scheme: nothing, a relative period
// of one octet (kept in m_nValidityPeriod), or an enhanced or absolute one of seven octets
// (skipped).
void TakeValidityPeriod(CSMSPDU& pdu, PDUCursor& cursor) {
    switch ((pdu.m_nFirstOctet >> 3) & 0x03) {
        case 0x00:  // none
            break;
        case 0x02:  // relative
            cursor.ReadOctet(pdu.m_nValidityPeriod);
            break;
        default:  // enhanced (01) or absolute (11)
            cursor.Take(kTimestampLength);
            break;
    }
}

// Everything that Decode fills; Init also starts from these.
void ResetReceivedFields(CSMSPDU& pdu) {
    pdu.m_strPhoneNumber.clear();
    pdu.m_strText.clear();
    pdu.m_strSMSCAddress.clear();
    pdu.m_strServiceCentreTimestamp.clear();
    pdu.m_strDischargeTime.clear();
    pdu.m_strServiceCentreTimestampISO.clear();
    pdu.m_strDischargeTimeISO.clear();
    pdu.m_nStatus = -1;
    pdu.m_nFirstOctet = -1;
    pdu.m_nSMSCAddressLength = -1;
    pdu.m_nSMSCAddressType = -1;
    pdu.m_nMessageReference = -1;
    pdu.m_nAddressLength = -1;
    pdu.m_nAddressType = -1;
    pdu.m_nProtocolIdentifier = -1;
    pdu.m_nDataCodingScheme = -1;
    pdu.m_nMessageType = -1;
    pdu.m_nValidityPeriod = -1;
    pdu.m_nUserDataLength = -1;
    pdu.m_strTextUTF8.clear();
    pdu.m_strSenderUTF8.clear();
    pdu.m_strUserDataHex.clear();
    pdu.m_nMessageClass = -1;
    pdu.m_nConcatReference = -1;
    pdu.m_nConcatPart = -1;
    pdu.m_nConcatTotal = -1;
    pdu.m_nAlphabet = -1;
    pdu.m_nVerdict = kPDUReadable;
}

}  // namespace

int GetMessageType(int firstOctet) {
    // TP-MTI; the reserved value 11 is taken as a status report.
    switch (firstOctet & 0x03) {
        case 0x00:
            return 0;
        case 0x01:
            return 1;
        default:
            return 2;
    }
}

CSMSPDU::CSMSPDU() {
    Init();
}

void CSMSPDU::Init() {
    m_bStatusReportRequest = true;
    m_strPDU.clear();
    m_bInternational = false;
    ResetReceivedFields(*this);
}

bool CSMSPDU::IsUserDataLengthInSeptets() const {
    return m_nAlphabet == kAlphabetGSM7;
}

int CSMSPDU::GetUserDataOctets() const {
    return atsms::GetUserDataOctets(m_nAlphabet, m_nUserDataLength);
}

int CSMSPDU::EncodeSubmit() {
    // Trimmed once for both the length field and the digits, so that the two always agree.
    const std::string_view number = TrimWhiteSpace(m_strPhoneNumber);
    m_strPDU.clear();
    m_strPDU.reserve(32 + number.size() + 2 * m_strText.size());
    m_strPDU += "00";                                  // no service centre in the PDU
    m_strPDU += m_bStatusReportRequest ? "31" : "11";  // SMS-SUBMIT, relative validity period
    m_strPDU += "00";                                  // message reference, set by the modem
    AppendOctetHex(m_strPDU, static_cast<int>(number.size()));
    m_strPDU += m_bInternational ? "91" : "81";
    const int digitOctets = AppendSemiOctets(m_strPDU, number);
    m_strPDU += "0000FF";  // protocol identifier, 7-bit alphabet, longest validity period
    AppendOctetHex(m_strPDU, static_cast<int>(m_strText.size()));
    const int userDataOctets = AppendPackedSeptets(m_strPDU, m_strText);
    return digitOctets + userDataOctets + 8;
}

int CSMSPDU::DecodeAddress(std::string rest) {
    return DecodeAddressInto(*this, rest);
}

int CSMSPDU::Decode() {
    ResetReceivedFields(*this);

    const std::string_view hex = LeadingHexRun(m_strPDU);
    if (hex.size() % 2 != 0) {
        Judge(*this, kPDUOddLength);
    }
    PDUCursor cursor(hex);
    cursor.ReadOctet(m_nSMSCAddressLength);
    if (m_nSMSCAddressLength > 0) {
        cursor.ReadOctet(m_nSMSCAddressType);
        DecodeSemiOctetsFrom(cursor.Take(2 * static_cast<size_t>(m_nSMSCAddressLength - 1)),
                             m_nSMSCAddressType, m_strSMSCAddress);
        // The length counts the type octet and the digit octets.
        if (2 * (m_nSMSCAddressLength - 1) > kMostAddressDigits) {
            Judge(*this, kPDUAddressTooLong);
        }
    }
    cursor.ReadOctet(m_nFirstOctet);
    m_nMessageType = GetMessageType(m_nFirstOctet);
    if (m_nFirstOctet >= 0 && (m_nFirstOctet & 0x03) == 0x03) {
        Judge(*this, kPDUReservedType);
    }

    switch (m_nMessageType) {
        case 0:  // SMS-DELIVER
            TakeAddress(*this, cursor);
            cursor.ReadOctet(m_nProtocolIdentifier);
            cursor.ReadOctet(m_nDataCodingScheme);
            TakeTimestamp(*this, cursor, m_strServiceCentreTimestamp,
                          m_strServiceCentreTimestampISO);
            TakeUserData(*this, cursor);
            break;
        case 1:  // SMS-SUBMIT
            cursor.ReadOctet(m_nMessageReference);
            TakeAddress(*this, cursor);
            cursor.ReadOctet(m_nProtocolIdentifier);
            cursor.ReadOctet(m_nDataCodingScheme);
            TakeValidityPeriod(*this, cursor);
            TakeUserData(*this, cursor);
            break;
        default:  // SMS-STATUS-REPORT
            cursor.ReadOctet(m_nMessageReference);
            TakeAddress(*this, cursor);
            TakeTimestamp(*this, cursor, m_strServiceCentreTimestamp,
                          m_strServiceCentreTimestampISO);
            TakeTimestamp(*this, cursor, m_strDischargeTime, m_strDischargeTimeISO);
            cursor.ReadOctet(m_nStatus);
            break;
    }
    if (cursor.IsShort()) {
        Judge(*this, kPDUCutShort);
    }
    // One erase at the end instead of one per field.
    m_strPDU.erase(0, cursor.Position());
    return m_nFirstOctet;
}

}  // namespace atsms
