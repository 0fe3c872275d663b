// One short message in PDU form: the SMS-SUBMIT encoder and the PDU decoder.
#ifndef ATSMS_PDU_SMSPDU_H
#define ATSMS_PDU_SMSPDU_H

#include <cstddef>
#include <string>
#include <string_view>

namespace atsms {

// Appends number (trimmed) in swapped semi-octets, odd counts filled with F; returns octets.
int EncodeSemiOctets(std::string& hexOut, std::string number);
// Decodes swapped semi-octets into out; "+" in front for an international type of number. Addresses
// of the alphanumeric type are unpacked by Decode and DecodeAddress, not here. Digits come out as
// they are, F and f (fill) are dropped, A to E give * # a b c, other characters are dropped; a lone
// character at the end comes out as it stands.
void DecodeSemiOctets(std::string digits, int type, std::string& out);
// Appends the 20YY-MM-DD hh:mm:ss text of a 14-character time stamp to out.
void DecodeTimestamp(std::string& out, std::string text);
// 0 SMS-DELIVER, 1 SMS-SUBMIT, 2 SMS-STATUS-REPORT (and the reserved value).
int GetMessageType(int firstOctet);

// The same three on views, for the encoder and the decoder, which work without copies.
int AppendSemiOctets(std::string& hexOut, std::string_view number);
void DecodeSemiOctetsFrom(std::string_view digits, int type, std::string& out);
// The first count semi-octets of digits only: an address length counts its useful digits, so
// the high semi-octet of the last octet of an odd count is filler whatever its value. "+" in
// front for every international type of number (bits 6 to 4: 001).
void DecodeAddressDigits(std::string_view digits, std::size_t count, int type, std::string& out);
void AppendTimestamp(std::string& out, std::string_view text);
// Appends the time stamp as ISO 8601 with its offset ("2025-08-13T12:45:03+02:00"); nothing
// unless it has 14 characters, decimal digits but for the sign digit of the time zone.
void AppendTimestampISO(std::string& out, std::string_view text);

class CSMSPDU {
public:
    CSMSPDU();
    void Init();
    // Builds the SMS-SUBMIT PDU into m_strPDU; returns the TPDU length in octets.
    int EncodeSubmit();
    // Splits the run of hexadecimal digits at the start of m_strPDU into the receive-side fields
    // and returns the first octet (-1 unreadable); nothing behind the run is decoded. m_nVerdict
    // says whether the PDU is readable (pdu/PDUVerdict.h). m_strPDU keeps what follows the last
    // octet read: the user data and anything behind it for SMS-DELIVER and SMS-SUBMIT, what
    // follows the status for a status report.
    int Decode();
    // Reads an address field from the front of rest; returns the characters it spans.
    int DecodeAddress(std::string rest);

    std::string GetText() const { return m_strText; }
    std::string GetPDU() const { return m_strPDU; }
    std::string GetServiceCentreTimestamp() const { return m_strServiceCentreTimestamp; }
    std::string GetDischargeTime() const { return m_strDischargeTime; }
    std::string GetTextUTF8() const { return m_strTextUTF8; }
    std::string GetSenderUTF8() const { return m_strSenderUTF8; }
    std::string GetUserDataHex() const { return m_strUserDataHex; }
    // Whether m_nUserDataLength counts septets (the 7-bit alphabet) rather than octets.
    bool IsUserDataLengthInSeptets() const;
    // The octets of user data that m_nUserDataLength announces, header included; -1 unread.
    int GetUserDataOctets() const;

    bool m_bStatusReportRequest;
    std::string m_strPhoneNumber;
    std::string m_strText;
    std::string m_strPDU;
    bool m_bInternational;
    std::string m_strSMSCAddress;
    std::string m_strServiceCentreTimestamp;
    std::string m_strDischargeTime;
    int m_nStatus;
    int m_nFirstOctet;
    int m_nSMSCAddressLength;
    int m_nSMSCAddressType;
    int m_nMessageReference;
    int m_nAddressLength;
    int m_nAddressType;
    int m_nProtocolIdentifier;
    int m_nDataCodingScheme;
    int m_nMessageType;
    int m_nValidityPeriod;  // a relative TP-VP; -1 when TP-VPF gives none or another format
    int m_nUserDataLength;  // TP-UDL as the PDU gives it: septets for 7-bit, else octets

    // Filled by Decode beside the fields above. The text fields hold the text after a
    // user-data header; m_strText keeps its Windows-1252 form.
    std::string m_strTextUTF8;     // the text in full, by 3GPP 23.038; empty for 8-bit data
    std::string m_strSenderUTF8;   // the address in UTF-8; for numeric ones m_strPhoneNumber
    std::string m_strUserDataHex;  // the user data after the header, upper-case hexadecimal,
                                   // when no text carries it (8-bit, compressed, reserved)
    std::string m_strServiceCentreTimestampISO;  // the two time stamps in ISO 8601 with their
    std::string m_strDischargeTimeISO;           // offset; empty when absent or not digits
    int m_nMessageClass;                         // 0 to 3, -1 when the coding scheme gives none
    int m_nConcatReference;                      // of a part of a concatenated message, else -1
    int m_nConcatPart;                           // 1 to m_nConcatTotal, else -1
    int m_nConcatTotal;                          // the number of parts, else -1
    int m_nAlphabet;  // kAlphabetGSM7 0, kAlphabet8Bit 1, kAlphabetUCS2 2, kAlphabetOther 3
                      // (compressed or reserved); -1 for a status report, which has no text
    int m_nVerdict;   // kPDUReadable, or why the PDU cannot be read (pdu/PDUVerdict.h)
};

}  // namespace atsms

#endif
