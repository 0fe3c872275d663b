// Decoding of user data by its data coding scheme, with or without a user-data header.
#include "pdu/UserData.h"

#include <algorithm>

#include "pdu/DataCoding.h"
#include "pdu/GSMAlphabet.h"
#include "pdu/GSMDefaultAlphabet.h"
#include "pdu/SMSPDU.h"
#include "pdu/Ucs2.h"
#include "pdu/UserDataHeader.h"
#include "text/Hex.h"

namespace atsms {

namespace {

constexpr std::size_t kMostOctets = 255;  // the user-data length is one octet

void KeepConcatenation(CSMSPDU& pdu, std::string_view elements) {
    const Concatenation concatenation = ParseConcatenation(elements);
    pdu.m_nConcatReference = concatenation.reference;
    pdu.m_nConcatPart = concatenation.part;
    pdu.m_nConcatTotal = concatenation.total;
}

std::string_view View(const unsigned char* octets, std::size_t count) {
    return {reinterpret_cast<const char*>(octets), count};
}

void DecodeSeptets(CSMSPDU& pdu, std::string_view hex, bool hasHeader) {
    const int septets = pdu.m_nUserDataLength;
    UnpackSeptetCodesFrom(hex, pdu.m_strText, septets);
    if (hasHeader && septets > 0) {
        // The header is whole octets at the front; the text begins at the first septet boundary
        // behind it, so that fill bits may stand between the two.
        unsigned char header[1 + kMostOctets];
        std::size_t headerOctets = 1;  // an unreadable length octet makes a header of itself
        if (ReadOctetsFromHex(hex, header, 1) == 1) {
            headerOctets += header[0];
        }
        const std::size_t dataOctets =
            static_cast<std::size_t>(GetUserDataOctets(kAlphabetGSM7, septets));
        const std::size_t read = ReadOctetsFromHex(hex, header, std::min(headerOctets, dataOctets));
        if (read == headerOctets) {  // a header cut short by the data is not trusted
            KeepConcatenation(pdu, View(header + 1, read - 1));
        }
        pdu.m_strText.erase(0, std::min(pdu.m_strText.size(),
                                        static_cast<std::size_t>(HeaderSeptets(headerOctets))));
    }
    // m_strText holds the septet codes; both texts are made from them.
    ConvertGSMCodes(pdu.m_strText, pdu.m_strTextUTF8);
}

void DecodeOctets(CSMSPDU& pdu, std::string_view hex, bool hasHeader) {
    if (pdu.m_nUserDataLength <= 0) {
        return;
    }
    unsigned char octets[kMostOctets];
    const std::size_t count = ReadOctetsFromHex(
        hex, octets, std::min(static_cast<std::size_t>(pdu.m_nUserDataLength), kMostOctets));
    std::string_view payload = View(octets, count);
    if (hasHeader && count > 0) {
        const std::size_t headerOctets = 1 + std::size_t{octets[0]};
        if (headerOctets <= count) {  // a header cut short by the data is not trusted
            KeepConcatenation(pdu, payload.substr(1, headerOctets - 1));
        }
        payload.remove_prefix(std::min(count, headerOctets));
    }
    switch (pdu.m_nAlphabet) {
        case kAlphabet8Bit:
            pdu.m_strText.assign(payload);
            AppendHexOfOctets(pdu.m_strUserDataHex, payload);
            break;
        case kAlphabetUCS2:
            AppendUCS2Text(payload, pdu.m_strText, pdu.m_strTextUTF8);
            break;
        default:  // compressed or reserved: kept as it came
            AppendHexOfOctets(pdu.m_strUserDataHex, payload);
            break;
    }
}

}  // namespace

void DecodeUserData(CSMSPDU& pdu, std::string_view hex) {
    const DataCoding coding = GetDataCoding(pdu.m_nDataCodingScheme);
    pdu.m_nAlphabet = coding.alphabet;
    pdu.m_nMessageClass = coding.messageClass;
    const bool hasHeader =
        pdu.m_nFirstOctet >= 0 && (pdu.m_nFirstOctet & kUserDataHeaderIndicator) != 0;
    if (coding.alphabet == kAlphabetGSM7) {
        DecodeSeptets(pdu, hex, hasHeader);
    } else {
        DecodeOctets(pdu, hex, hasHeader);
    }
}

}  // namespace atsms
