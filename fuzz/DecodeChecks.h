// The invariants of a decoded record, shared by the decoder's fuzz targets; a broken one
// aborts.
#ifndef ATSMS_FUZZ_DECODE_CHECKS_H
#define ATSMS_FUZZ_DECODE_CHECKS_H

#include <cstddef>
#include <cstdlib>
#include <string>

#include "pdu/AlphanumericAddress.h"
#include "pdu/DataCoding.h"
#include "pdu/SMSPDU.h"
#include "text/Hex.h"
#include "text/Utf8.h"

namespace atsms::fuzz {

inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

inline bool IsOctetOrUnread(int value) {
    return value >= -1 && value <= 255;
}

inline bool IsTimestampText(const std::string& text) {
    return text.empty() || text.size() == 19;
}

// Well-formed UTF-8 of Unicode scalar values; returns the number of characters, -1 if broken.
inline long CountUTF8(const std::string& text) {
    std::u32string characters;
    return DecodeUtf8(text, characters) ? static_cast<long>(characters.size()) : -1;
}

inline bool IsUpperHex(const std::string& text) {
    if (text.size() % 2 != 0) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

inline void CheckDecoded(const CSMSPDU& pdu, int first, std::size_t inputSize) {
    Check(first == pdu.m_nFirstOctet);
    Check(pdu.m_nMessageType >= 0 && pdu.m_nMessageType <= 2);
    for (const int value :
         {pdu.m_nFirstOctet, pdu.m_nSMSCAddressLength, pdu.m_nSMSCAddressType,
          pdu.m_nMessageReference, pdu.m_nAddressType, pdu.m_nProtocolIdentifier,
          pdu.m_nDataCodingScheme, pdu.m_nValidityPeriod, pdu.m_nUserDataLength, pdu.m_nStatus}) {
        Check(IsOctetOrUnread(value));
    }
    Check(pdu.m_nAddressLength >= 0 && pdu.m_nAddressLength <= 255);
    const std::size_t userDataLength =
        static_cast<std::size_t>(pdu.m_nUserDataLength < 0 ? 0 : pdu.m_nUserDataLength);
    Check(pdu.m_strText.size() <= userDataLength);
    Check(IsTimestampText(pdu.m_strServiceCentreTimestamp));
    Check(IsTimestampText(pdu.m_strDischargeTime));
    Check(pdu.m_strPDU.size() <= inputSize);

    // The coding: a status report has no text and no alphabet.
    Check(pdu.m_nAlphabet >= -1 && pdu.m_nAlphabet <= 3);
    Check((pdu.m_nAlphabet == -1) == (pdu.m_nMessageType == 2));
    Check(pdu.m_nMessageClass >= -1 && pdu.m_nMessageClass <= 3);
    if (pdu.m_nAlphabet >= 0) {
        const DataCoding coding = GetDataCoding(pdu.m_nDataCodingScheme);
        Check(coding.alphabet == pdu.m_nAlphabet && coding.messageClass == pdu.m_nMessageClass);
    }

    // A part of a concatenated message, or none of the three.
    if (pdu.m_nConcatPart == -1) {
        Check(pdu.m_nConcatReference == -1 && pdu.m_nConcatTotal == -1);
    } else {
        Check(pdu.m_nConcatReference >= 0 && pdu.m_nConcatReference <= 0xFFFF);
        Check(pdu.m_nConcatPart >= 1 && pdu.m_nConcatPart <= pdu.m_nConcatTotal);
        Check(pdu.m_nConcatTotal <= 255);
        Check(pdu.m_nFirstOctet >= 0 && (pdu.m_nFirstOctet & 0x40) != 0);
    }

    // The texts: UTF-8 throughout, each form as the alphabet gives it.
    const long characters = CountUTF8(pdu.m_strTextUTF8);
    Check(characters >= 0);
    Check(CountUTF8(pdu.m_strSenderUTF8) >= 0);
    Check(IsUpperHex(pdu.m_strUserDataHex));
    Check(pdu.m_strUserDataHex.size() <= 2 * userDataLength);
    switch (pdu.m_nAlphabet) {
        case kAlphabetGSM7:  // one narrow character per septet, an escape and its code give one
            Check(static_cast<std::size_t>(characters) <= pdu.m_strText.size());
            Check(2 * static_cast<std::size_t>(characters) >= pdu.m_strText.size());
            Check(pdu.m_strUserDataHex.empty());
            break;
        case kAlphabet8Bit: {
            Check(pdu.m_strTextUTF8.empty());
            std::string hex;
            AppendHexOfOctets(hex, pdu.m_strText);
            Check(hex == pdu.m_strUserDataHex);
            break;
        }
        case kAlphabetUCS2:
            Check(static_cast<std::size_t>(characters) == pdu.m_strText.size());
            Check(2 * pdu.m_strText.size() <= userDataLength + 1);
            Check(pdu.m_strUserDataHex.empty());
            break;
        case kAlphabetOther:
            Check(pdu.m_strText.empty() && pdu.m_strTextUTF8.empty());
            break;
        default:
            Check(pdu.m_strText.empty() && pdu.m_strTextUTF8.empty());
            Check(pdu.m_strUserDataHex.empty());
            break;
    }
    if (!IsAlphanumericAddressType(pdu.m_nAddressType)) {
        Check(pdu.m_strSenderUTF8 == pdu.m_strPhoneNumber);
    }
}

}  // namespace atsms::fuzz

#endif
