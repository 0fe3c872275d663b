#include "sim/PduBuilder.h"

#include <cctype>
#include <cstdlib>

#include "pdu/GSMAlphabet.h"
#include "pdu/SMSPDU.h"

namespace atsms::sim {

namespace {

bool IsDialString(const std::string& digits) {
    if (digits.empty()) {
        return false;
    }
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '*' && c != '#') {
            return false;
        }
    }
    return true;
}

// "*" and "#" travel as the semi-octets A and B.
std::string ToSemiOctetDigits(const std::string& digits) {
    std::string out;
    for (char c : digits) {
        out += c == '*' ? 'A' : c == '#' ? 'B' : c;
    }
    return out;
}

std::string TwoDigits(int value) {
    value = std::abs(value) % 100;
    std::string text;
    text += static_cast<char>('0' + value % 10);  // swapped: units first
    text += static_cast<char>('0' + value / 10);
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

std::string EncodeAddress(const std::string& address) {
    bool international = !address.empty() && address[0] == '+';
    std::string digits = international ? address.substr(1) : address;
    std::string field;
    if (IsDialString(digits)) {
        field = OctetToHex(static_cast<int>(digits.size()));
        field += international ? "91" : "81";
        EncodeSemiOctets(field, ToSemiOctetDigits(digits));
        return field;
    }
    std::string name = address.substr(0, 11);  // the most a 10-octet address holds
    std::string packed;
    PackSeptets(packed, name);
    int semiOctets = (static_cast<int>(name.size()) * 7 + 3) / 4;
    return OctetToHex(semiOctets) + "D0" + packed;
}

std::string EncodeServiceCentre(const std::string& number) {
    bool international = !number.empty() && number[0] == '+';
    std::string digits = international ? number.substr(1) : number;
    if (digits.empty()) {
        return "00";
    }
    std::string value;
    int octets = EncodeSemiOctets(value, ToSemiOctetDigits(digits));
    return OctetToHex(octets + 1) + (international ? "91" : "81") + value;
}

std::string EncodeTimestamp(const Timestamp& t) {
    std::string text = TwoDigits(t.year) + TwoDigits(t.month) + TwoDigits(t.day) +
                       TwoDigits(t.hour) + TwoDigits(t.minute) + TwoDigits(t.second);
    // Time zone: units semi-octet, then the tens semi-octet whose bit 3 is the sign.
    int quarters = std::abs(t.zoneQuarters) % 80;
    int tens = quarters / 10 + (t.zoneQuarters < 0 ? 8 : 0);
    text += static_cast<char>('0' + quarters % 10);
    text += "0123456789ABCDEF"[tens];
    return text;
}

int TpduLength(const std::string& pduHex) {
    if (pduHex.size() < 4 || pduHex.size() % 2 != 0) {
        return -1;
    }
    for (char c : pduHex) {
        if (HexValue(c) < 0) {
            return -1;
        }
    }
    int octets = static_cast<int>(pduHex.size() / 2);
    int smscOctets = HexValue(pduHex[0]) * 16 + HexValue(pduHex[1]);
    int tpdu = octets - 1 - smscOctets;
    return tpdu > 0 ? tpdu : -1;
}

std::string BuildDeliver(const DeliverFields& fields) {
    int firstOctet = 0x04;  // SMS-DELIVER, no more messages waiting
    if (fields.statusReported) {
        firstOctet |= 0x20;
    }
    if (fields.udhi) {
        firstOctet |= 0x40;
    }
    std::string pdu = EncodeServiceCentre(fields.smsc);
    pdu += OctetToHex(firstOctet);
    pdu += EncodeAddress(fields.originator);
    pdu += OctetToHex(fields.pid & 0xFF);
    pdu += OctetToHex(fields.dcs & 0xFF);
    pdu += EncodeTimestamp(fields.serviceCentreTime);
    pdu += OctetToHex(fields.udl & 0xFF);
    pdu += fields.userData;
    return pdu;
}

DeliverFields MakeTextDeliver(const std::string& smsc, const std::string& originator,
                              const std::string& text, const Timestamp& serviceCentreTime) {
    DeliverFields fields;
    fields.smsc = smsc;
    fields.originator = originator;
    fields.serviceCentreTime = serviceCentreTime;
    std::string limited = text.substr(0, 160);
    PackSeptets(fields.userData, limited);
    fields.udl = static_cast<int>(limited.size());
    return fields;
}

std::string BuildStatusReport(const StatusReportFields& fields) {
    std::string pdu = EncodeServiceCentre(fields.smsc);
    pdu += "06";  // SMS-STATUS-REPORT, no more messages waiting
    pdu += OctetToHex(fields.reference & 0xFF);
    pdu += EncodeAddress(fields.recipient);
    pdu += EncodeTimestamp(fields.serviceCentreTime);
    pdu += EncodeTimestamp(fields.dischargeTime);
    pdu += OctetToHex(fields.status & 0xFF);
    return pdu;
}

}  // namespace atsms::sim
