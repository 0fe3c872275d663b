// One short message in PDU form: the SMS-SUBMIT encoder and the PDU decoder.
#ifndef ATSMS_PDU_SMSPDU_H
#define ATSMS_PDU_SMSPDU_H

#include <string>
#include <string_view>

namespace atsms {

// Appends number (trimmed) in swapped semi-octets, odd counts filled with F; returns octets.
int EncodeSemiOctets(std::string& hexOut, std::string number);
// Decodes swapped semi-octets into out; "+" in front for type 145.
// Digits come out as they are, F and f (fill) are dropped, A to E give * # a b c, other
// characters are dropped; a lone character at the end comes out as it stands.
void DecodeSemiOctets(std::string digits, int type, std::string& out);
// Appends the 20YY-MM-DD hh:mm:ss text of a 14-character time stamp to out.
void DecodeTimestamp(std::string& out, std::string text);
// 0 SMS-DELIVER, 1 SMS-SUBMIT, 2 SMS-STATUS-REPORT (and the reserved value).
int GetMessageType(int firstOctet);

// The same three on views, for the encoder and the decoder, which work without copies.
int AppendSemiOctets(std::string& hexOut, std::string_view number);
void DecodeSemiOctetsFrom(std::string_view digits, int type, std::string& out);
void AppendTimestamp(std::string& out, std::string_view text);

class CSMSPDU {
public:
    CSMSPDU();
    void Init();
    // Builds the SMS-SUBMIT PDU into m_strPDU; returns the TPDU length in octets.
    int EncodeSubmit();
    // Splits m_strPDU into the receive-side fields and returns the first octet (-1 unreadable).
    // m_strPDU keeps what follows the last octet read: the user data and anything behind it for
    // SMS-DELIVER and SMS-SUBMIT, what follows the status for a status report.
    int Decode();
    // Reads an address field from the front of rest; returns the characters it spans.
    int DecodeAddress(std::string rest);

    std::string GetText() const { return m_strText; }
    std::string GetPDU() const { return m_strPDU; }
    std::string GetServiceCentreTimestamp() const { return m_strServiceCentreTimestamp; }
    std::string GetDischargeTime() const { return m_strDischargeTime; }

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
    int m_nValidityPeriod;
    int m_nUserDataLength;
};

}  // namespace atsms

#endif
