// One SMS-SUBMIT per part: the header fields, then the user data with its concatenation header,
// packed septets behind the fill bits or UTF-16 units high octet first.
#include "pdu/SubmitEncoder.h"

#include <cstdint>

#include "pdu/DataCoding.h"
#include "pdu/SMSPDU.h"
#include "pdu/UserDataHeader.h"
#include "pdu/ValidityPeriod.h"
#include "text/Hex.h"
#include "text/Trim.h"

namespace atsms {

namespace {

constexpr int kSubmit = 0x01;               // TP-MTI
constexpr int kRejectDuplicates = 0x04;     // TP-RD
constexpr int kRelativeValidity = 0x10;     // TP-VPF 10
constexpr int kStatusReportRequest = 0x20;  // TP-SRR
constexpr int kDataCodingUCS2 = 0x08;       // general data coding, UCS2
constexpr int kDataCodingHasClass = 0x10;   // general data coding, bits 0 and 1 are the class
constexpr int kConcatenation8 = 0x00;       // information element: 8-bit reference
constexpr int kConcatenation16 = 0x08;      // information element: 16-bit reference

struct Header {
    unsigned char octets[8];
    std::size_t count;  // 0: none
};

Header ConcatenationHeader(const SubmitOptions& options, std::size_t part, std::size_t total) {
    Header header{};
    const unsigned reference = static_cast<unsigned>(options.reference);
    unsigned char* p = header.octets;
    if (options.reference16) {
        *p++ = 6;
        *p++ = kConcatenation16;
        *p++ = 4;
        *p++ = static_cast<unsigned char>(reference >> 8);
        *p++ = static_cast<unsigned char>(reference);
    } else {
        *p++ = 5;
        *p++ = kConcatenation8;
        *p++ = 3;
        *p++ = static_cast<unsigned char>(reference);
    }
    *p++ = static_cast<unsigned char>(total);
    *p++ = static_cast<unsigned char>(part);
    header.count = static_cast<std::size_t>(p - header.octets);
    return header;
}

// Each octet's two upper-case hexadecimal digits.
struct HexPairs {
    char digits[256][2];
};

constexpr HexPairs MakeHexPairs() {
    HexPairs pairs{};
    const char hex[] = "0123456789ABCDEF";
    for (int octet = 0; octet < 256; ++octet) {
        pairs.digits[octet][0] = hex[octet >> 4];
        pairs.digits[octet][1] = hex[octet & 0xF];
    }
    return pairs;
}

constexpr HexPairs kHexPairs = MakeHexPairs();

char* WriteOctet(char* out, unsigned octet) {
    const char* pair = kHexPairs.digits[octet & 0xFFu];
    out[0] = pair[0];
    out[1] = pair[1];
    return out + 2;
}

char* WriteHeader(char* out, const Header& header) {
    for (std::size_t k = 0; k < header.count; ++k) {
        out = WriteOctet(out, header.octets[k]);
    }
    return out;
}

std::size_t HeaderSeptetsOf(const Header& header) {
    return header.count == 0 ? 0 : static_cast<std::size_t>(HeaderSeptets(header.count));
}

// The header octets, then fill bits up to the next septet boundary, then the codes packed from
// the lowest bit up, the top bits of the last octet 0.
char* WriteSeptetUserData(char* out, const Header& header, const std::uint16_t* codes,
                          std::size_t count) {
    out = WriteHeader(out, header);
    std::uint64_t pending = 0;
    unsigned pendingBits = static_cast<unsigned>(HeaderSeptetsOf(header) * 7 - header.count * 8);
    std::size_t k = 0;
    // Eight codes at a time: 56 bits, seven octets out, the rest kept.
    for (; k + 8 <= count; k += 8) {
        for (unsigned j = 0; j < 8; ++j) {
            pending |= static_cast<std::uint64_t>(codes[k + j] & 0x7Fu) << (pendingBits + 7 * j);
        }
        for (unsigned j = 0; j < 7; ++j) {
            out = WriteOctet(out, static_cast<unsigned>(pending));
            pending >>= 8;
        }
    }
    for (; k < count; ++k) {
        pending |= static_cast<std::uint64_t>(codes[k] & 0x7Fu) << pendingBits;
        pendingBits += 7;
        if (pendingBits >= 8) {
            out = WriteOctet(out, static_cast<unsigned>(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    if (pendingBits > 0 && count > 0) {
        out = WriteOctet(out, static_cast<unsigned>(pending));
    }
    return out;
}

char* WriteUCS2UserData(char* out, const Header& header, const std::uint16_t* units,
                        std::size_t count) {
    out = WriteHeader(out, header);
    for (std::size_t k = 0; k < count; ++k) {
        out = WriteOctet(out, static_cast<unsigned>(units[k] >> 8));
        out = WriteOctet(out, static_cast<unsigned>(units[k]));
    }
    return out;
}

int FirstOctet(const SubmitOptions& options, bool hasHeader) {
    int octet = kSubmit | kRelativeValidity;
    if (options.rejectDuplicates) {
        octet |= kRejectDuplicates;
    }
    if (options.statusReport) {
        octet |= kStatusReportRequest;
    }
    if (hasHeader) {
        octet |= kUserDataHeaderIndicator;
    }
    return octet;
}

int DataCodingScheme(int alphabet, int messageClass) {
    int scheme = alphabet == kAlphabetUCS2 ? kDataCodingUCS2 : 0;
    if (messageClass >= 0 && messageClass <= 3) {
        scheme |= kDataCodingHasClass | messageClass;
    }
    return scheme;
}

}  // namespace

int EncodeSubmitMessage(std::string_view number, bool international, std::string_view utf8,
                        const SubmitOptions& options, SubmitMessage& message) {
    CodedText text;
    std::vector<TextPart> cuts;
    int result = CodeText(utf8, options.encoding, text);
    if (result == kTextOK) {
        result = SplitText(text, options.reference16, cuts);
    }
    if (result != kTextOK) {
        message.parts.clear();
        return result;
    }
    message.alphabet = text.alphabet;

    // The fields in front of the user data are the same in every part.
    const std::string_view digits = TrimWhiteSpace(number);
    const bool concatenated = cuts.size() > 1;
    std::string front;
    AppendOctetHex(front, 0);  // no service centre in the PDU
    AppendOctetHex(front, FirstOctet(options, concatenated));
    AppendOctetHex(front, 0);  // message reference, set by the modem
    AppendOctetHex(front, static_cast<int>(digits.size()));
    front += international ? "91" : "81";
    const int digitOctets = AppendSemiOctets(front, digits);
    AppendOctetHex(front, 0);  // protocol identifier
    AppendOctetHex(front, DataCodingScheme(text.alphabet, options.messageClass));
    const int validity = RelativeValidityOctet(options.validityMinutes);
    AppendOctetHex(front, validity < 0 ? 0xFF : validity);

    // Parts kept from an earlier message keep their room.
    message.parts.resize(cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const Header header =
            concatenated ? ConcatenationHeader(options, k + 1, cuts.size()) : Header{};
        const std::uint16_t* units = text.units.data() + cuts[k].begin;
        const std::size_t count = cuts[k].end - cuts[k].begin;
        std::size_t userDataLength = 0;
        std::size_t userDataOctets = 0;
        if (text.alphabet == kAlphabetGSM7) {
            userDataLength = HeaderSeptetsOf(header) + count;
            userDataOctets = (userDataLength * 7 + 7) / 8;
        } else {
            userDataLength = header.count + 2 * count;
            userDataOctets = userDataLength;
        }
        SubmitPart& part = message.parts[k];
        part.pdu.resize(front.size() + 2 + 2 * userDataOctets);
        char* out = &part.pdu[0];
        front.copy(out, front.size());
        out = WriteOctet(out + front.size(), static_cast<unsigned>(userDataLength));
        if (text.alphabet == kAlphabetGSM7) {
            WriteSeptetUserData(out, header, units, count);
        } else {
            WriteUCS2UserData(out, header, units, count);
        }
        part.tpduLength = digitOctets + static_cast<int>(userDataOctets) + 8;
    }
    return kTextOK;
}

}  // namespace atsms
