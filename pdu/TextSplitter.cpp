// Choosing the alphabet of a text and cutting it into parts.
#include "pdu/TextSplitter.h"

#include <algorithm>

#include "pdu/DataCoding.h"
#include "pdu/GSMCharacterCodes.h"
#include "pdu/GSMDefaultAlphabet.h"
#include "pdu/UserDataHeader.h"
#include "text/Utf8.h"

namespace atsms {

namespace {

constexpr std::size_t kUserDataOctets = 140;

// false when a character has no 7-bit code; units then holds the codes before it. The units
// go into room made beforehand: two at most per octet of UTF-8.
bool CodeGSM7(std::string_view utf8, std::vector<std::uint16_t>& units, bool& invalid) {
    units.resize(2 * utf8.size());
    std::uint16_t* const begin = units.data();
    std::uint16_t* out = begin;
    const GSMCodes* const first256 = GSMCodesOfFirst256();
    std::size_t pos = 0;
    bool fits = true;
    while (pos < utf8.size()) {
        const unsigned char octet = static_cast<unsigned char>(utf8[pos]);
        GSMCodes codes{};
        if (octet < 0x80) {
            codes = first256[octet];
            ++pos;
        } else {
            char32_t c = 0;
            if (!ReadUtf8Character(utf8, pos, c)) {
                invalid = true;
                fits = false;
                break;
            }
            codes = GSMCodesOf(c);
        }
        if (codes.count == 0) {
            fits = false;
            break;
        }
        *out++ = codes.code[0];
        if (codes.count == 2) {
            *out++ = codes.code[1];
        }
    }
    units.resize(static_cast<std::size_t>(out - begin));
    return fits;
}

// A character takes one unit per octet of UTF-8 at most (a surrogate pair comes from four).
bool CodeUCS2(std::string_view utf8, std::vector<std::uint16_t>& units) {
    units.resize(utf8.size());
    std::uint16_t* const begin = units.data();
    std::uint16_t* out = begin;
    std::size_t pos = 0;
    char32_t c = 0;
    bool valid = true;
    while (pos < utf8.size()) {
        const unsigned char octet = static_cast<unsigned char>(utf8[pos]);
        if (octet < 0x80) {
            *out++ = octet;
            ++pos;
            continue;
        }
        if (!ReadUtf8Character(utf8, pos, c)) {
            valid = false;
            break;
        }
        if (c < 0x10000) {
            *out++ = static_cast<std::uint16_t>(c);
        } else {
            const char32_t above = c - 0x10000;
            *out++ = static_cast<std::uint16_t>(0xD800 + (above >> 10));
            *out++ = static_cast<std::uint16_t>(0xDC00 + (above & 0x3FF));
        }
    }
    units.resize(static_cast<std::size_t>(out - begin));
    return valid;
}

// Whether a cut in front of units[at] would part a character's two units.
bool SplitsCharacter(const CodedText& text, std::size_t at) {
    const std::uint16_t before = text.units[at - 1];
    if (text.alphabet == kAlphabetGSM7) {
        // No character of the extension table has the code 27, so a 27 is always an escape.
        return before == kGSMEscape;
    }
    return before >= 0xD800 && before <= 0xDBFF;
}

}  // namespace

int CodeText(std::string_view utf8, int encoding, CodedText& out) {
    out.units.clear();
    if (encoding != kEncodingUCS2) {
        out.alphabet = kAlphabetGSM7;
        bool invalid = false;
        if (CodeGSM7(utf8, out.units, invalid)) {
            return kTextOK;
        }
        if (invalid) {
            return kTextInvalidUTF8;
        }
        if (encoding == kEncodingGSM7) {
            // Told apart from bad UTF-8: the rest of the text is read all the same.
            std::size_t pos = 0;
            char32_t c = 0;
            while (pos < utf8.size()) {
                if (!ReadUtf8Character(utf8, pos, c)) {
                    return kTextInvalidUTF8;
                }
            }
            return kTextNotGSM7;
        }
        out.units.clear();
    }
    out.alphabet = kAlphabetUCS2;
    return CodeUCS2(utf8, out.units) ? kTextOK : kTextInvalidUTF8;
}

std::size_t UnitsPerMessage(int alphabet, std::size_t headerOctets) {
    if (alphabet == kAlphabetGSM7) {
        const std::size_t headerSeptets =
            headerOctets == 0 ? 0 : static_cast<std::size_t>(HeaderSeptets(headerOctets));
        return kUserDataOctets * 8 / 7 - headerSeptets;
    }
    return (kUserDataOctets - headerOctets) / 2;
}

std::size_t ConcatenationHeaderOctets(bool reference16) {
    return reference16 ? 7 : 6;
}

int SplitText(const CodedText& text, bool reference16, std::vector<TextPart>& parts) {
    parts.clear();
    const std::size_t count = text.units.size();
    if (count <= UnitsPerMessage(text.alphabet, 0)) {
        parts.push_back({0, count});
        return kTextOK;
    }
    const std::size_t room = UnitsPerMessage(text.alphabet, ConcatenationHeaderOctets(reference16));
    parts.reserve(std::min(kMostParts + 1, count / room + 1));
    std::size_t begin = 0;
    while (begin < count) {
        if (parts.size() == kMostParts) {
            parts.push_back({begin, std::min(count, begin + room)});
            return kTextTooManyParts;
        }
        std::size_t end = std::min(count, begin + room);
        if (end < count && SplitsCharacter(text, end)) {
            --end;
        }
        parts.push_back({begin, end});
        begin = end;
    }
    return kTextOK;
}

}  // namespace atsms
