#include "sim/PduBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "pdu/GSMAlphabet.h"
#include "pdu/SMSPDU.h"
#include "sim/TextCoding.h"
#include "text/Utf8.h"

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
    std::u32string name;
    if (!DecodeUtf8(address, name)) {
        name.assign(address.begin(), address.end());  // not UTF-8: taken byte by byte
    }
    std::vector<std::uint16_t> codes;
    for (const char32_t c : name) {
        CodedText coded;
        std::string ignored;
        if (!EncodeGsm7(std::u32string(1, c), coded, ignored)) {
            EncodeGsm7(U"?", coded, ignored);
        }
        if (codes.size() + coded[0].size() > 11) {  // the most a 10-octet address holds
            break;
        }
        codes.insert(codes.end(), coded[0].begin(), coded[0].end());
    }
    int septets = 0;
    std::string packed = PackGsm7UserData({}, codes, septets);
    int semiOctets = (septets * 7 + 3) / 4;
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

int MaxUnitsPerMessage(bool ucs2, bool concatenated, bool reference16) {
    if (!concatenated) {
        return ucs2 ? 70 : 160;
    }
    const int headerOctets = reference16 ? 7 : 6;
    return ucs2 ? (140 - headerOctets) / 2 : (140 * 8 - ((headerOctets * 8 + 6) / 7) * 7) / 7;
}

namespace {

// A reference that stays the same for the same sender and text, so that the parts of one
// message given at different times (some now, the rest later) belong together.
int ReferenceFor(const TextRequest& request) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : request.originator + '\n' + request.text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return static_cast<int>(hash % (request.reference16 ? 65536u : 256u));
}

std::vector<std::uint8_t> ConcatenationHeader(int reference, bool reference16, int total,
                                              int part) {
    if (reference16) {
        return {6,
                0x08,
                4,
                static_cast<std::uint8_t>(reference >> 8),
                static_cast<std::uint8_t>(reference & 0xFF),
                static_cast<std::uint8_t>(total),
                static_cast<std::uint8_t>(part)};
    }
    return {5,
            0x00,
            3,
            static_cast<std::uint8_t>(reference),
            static_cast<std::uint8_t>(total),
            static_cast<std::uint8_t>(part)};
}

}  // namespace

bool MakeTextDelivers(const TextRequest& request, const std::string& smsc,
                      const Timestamp& serviceCentreTime, std::vector<DeliverFields>& out,
                      std::string& error) {
    out.clear();
    std::u32string text;
    if (!DecodeUtf8(request.text, text)) {
        error = "the text is not valid UTF-8";
        return false;
    }
    CodedText coded;
    std::string why;
    const bool ucs2 = request.ucs2 || !EncodeGsm7(text, coded, why);
    if (ucs2) {
        EncodeUcs2(text, coded);
    }
    const int most = MaxUnitsPerMessage(ucs2, request.concatenated, request.reference16);
    const char* unit = ucs2 ? "UTF-16 units" : "septets";
    if (request.partSize < 0 || request.partSize > most) {
        error = "a part holds at most " + std::to_string(most) + " " + unit;
        return false;
    }
    const int size = request.partSize == 0 ? most : request.partSize;
    // Whole characters only: an escape and its code, or a surrogate pair, stay together.
    std::vector<std::vector<std::uint16_t>> pieces(1);
    for (const auto& character : coded) {
        if (pieces.back().size() + character.size() > static_cast<std::size_t>(size)) {
            pieces.emplace_back();
        }
        pieces.back().insert(pieces.back().end(), character.begin(), character.end());
    }
    if (!request.concatenated && pieces.size() > 1) {
        error = "the text takes " + std::to_string(Flatten(coded).size()) + " " + unit +
                "; one message holds " + std::to_string(most);
        return false;
    }
    const int total = static_cast<int>(pieces.size());
    if (total > 255) {
        error = "the text needs more than 255 parts";
        return false;
    }
    const int reference = request.reference >= 0 ? request.reference : ReferenceFor(request);
    if (reference > (request.reference16 ? 65535 : 255)) {
        error = "the reference is out of range";
        return false;
    }
    std::vector<int> wanted = request.parts;
    if (wanted.empty()) {
        for (int part = 1; part <= total; ++part) {
            wanted.push_back(part);
        }
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    for (const int part : wanted) {
        if (part < 1 || part > total) {
            error = "there is no part " + std::to_string(part) + " of " + std::to_string(total);
            return false;
        }
        DeliverFields fields;
        fields.smsc = smsc;
        fields.originator = request.originator;
        fields.serviceCentreTime = serviceCentreTime;
        fields.dcs =
            (ucs2 ? 0x08 : 0x00) | (request.messageClass >= 0 ? 0x10 | request.messageClass : 0);
        fields.udhi = request.concatenated;
        std::vector<std::uint8_t> header;
        if (request.concatenated) {
            header = ConcatenationHeader(reference, request.reference16, total, part);
        }
        const auto& units = pieces[static_cast<std::size_t>(part - 1)];
        fields.userData = ucs2 ? Ucs2UserData(header, units, fields.udl)
                               : PackGsm7UserData(header, units, fields.udl);
        out.push_back(fields);
    }
    return true;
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
