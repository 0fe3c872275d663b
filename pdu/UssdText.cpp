// USSD strings by the cell-broadcast coding groups and the TE character set.
#include "pdu/UssdText.h"

#include <cctype>
#include <cstring>

#include "pdu/GSMAlphabet.h"
#include "pdu/GSMDefaultAlphabet.h"
#include "pdu/Ucs2.h"
#include "text/Hex.h"
#include "text/Utf8.h"

namespace atsms {

namespace {

constexpr std::size_t kMaxUssdCode = 182;  // the longest USSD string, in septets
constexpr char kCR = '\r';

struct CharsetName {
    const char* name;
    int charset;
};

constexpr CharsetName kCharsetNames[] = {
    {"GSM", kCharsetGSM},
    {"IRA", kCharsetIRA},
    {"8859-1", kCharsetLatin1},
    {"UCS2", kCharsetUCS2},
};

// The form of each coding group (the scheme's high nibble) whose low nibble does not matter;
// -1 where it does.
constexpr int kGroupForms[16] = {
    kUssdGSM7,  // 0000: languages
    -1,         // 0001: with a language indication
    kUssdGSM7,  // 0010: more languages
    kUssdGSM7,  // 0011: reserved
    -1,         // 0100 to 0111: general data coding
    -1,          -1,        -1,
    kUssdGSM7,    // 1000: reserved
    kUssdOctets,  // 1001: with a user-data header
    kUssdGSM7,    // 1010 to 1101: reserved
    kUssdGSM7,   kUssdGSM7, kUssdGSM7,
    kUssdOctets,  // 1110: WAP
    -1,           // 1111: data coding and message class
};

// Bits 3 and 2 of the general data coding groups.
constexpr int kGeneralAlphabets[4] = {kUssdGSM7, kUssdOctets, kUssdUCS2, kUssdGSM7};

bool IsHexString(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) {
        return false;
    }
    for (const char c : text) {
        if (HexDigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

std::string OctetsOfHex(std::string_view hex) {
    std::string octets(hex.size() / 2, '\0');
    ReadOctetsFromHex(hex, reinterpret_cast<unsigned char*>(&octets[0]), octets.size());
    return octets;
}

std::string Ucs2Text(std::string_view octets) {
    std::string narrow;
    std::string utf8;
    AppendUCS2Text(octets, narrow, utf8);
    return utf8;
}

// The 7-bit codes of packed septets; a CR in the last septet of an octet count divisible by
// seven only fills the octet.
std::string SeptetCodes(std::string_view hex) {
    const std::size_t octets = hex.size() / 2;
    std::string codes;
    UnpackSeptetCodesFrom(hex, codes, static_cast<int>(octets * 8 / 7));
    if (octets % 7 == 0 && !codes.empty() && codes.back() == kCR) {
        codes.pop_back();
    }
    return codes;
}

std::string TextInCharset(std::string_view text, int charset) {
    std::string out;
    if (charset == kCharsetGSM) {
        // A byte above 7F is no code of the set.
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || static_cast<unsigned char>(text[i]) > 0x7F) {
                AppendGSMCodesAsUTF8(out, text.substr(start, i - start));
                if (i < text.size()) {
                    AppendUTF8(out, kReplacementCharacter);
                }
                start = i + 1;
            }
        }
        return out;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // IRA is 7-bit; a byte above it is no character of the set.
        AppendUTF8(out, charset == kCharsetIRA && byte > 0x7F ? kReplacementCharacter : byte);
    }
    return out;
}

// Takes the language ("en" and a CR) off the front of a 7-bit text.
void TakeLanguage(UssdText& result) {
    if (result.text.size() >= 3 && result.text[2] == kCR) {
        result.language = result.text.substr(0, 2);
        result.text.erase(0, 3);
    }
}

void EndAtNul(std::string& text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.erase(nul);
    }
}

// Characters that read the same as GSM codes and as ASCII, and cannot end the quoted string.
bool IsPlainCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           (c != '\0' && std::strchr(" !#%&'()*+,-./:;<=>?", c) != nullptr);
}

void AppendUnitHex(std::string& out, unsigned unit) {
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += UpperHexDigit(unit >> shift);
    }
}

}  // namespace

int CharsetOf(std::string_view name) {
    while (!name.empty() && (name.front() == '"' || name.front() == ' ')) {
        name.remove_prefix(1);
    }
    while (!name.empty() && (name.back() == '"' || name.back() == ' ')) {
        name.remove_suffix(1);
    }
    for (const CharsetName& entry : kCharsetNames) {
        const std::size_t length = std::strlen(entry.name);
        if (name.size() != length) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i) {
            same = std::toupper(static_cast<unsigned char>(name[i])) == entry.name[i];
        }
        if (same) {
            return entry.charset;
        }
    }
    return kCharsetGSM;
}

int UssdFormOf(int dataCodingScheme) {
    if (dataCodingScheme < 0 || dataCodingScheme > 0xFF) {
        return kUssdGSM7;
    }
    const int group = dataCodingScheme >> 4;
    const int low = dataCodingScheme & 0x0F;
    if (kGroupForms[group] >= 0) {
        return kGroupForms[group];
    }
    switch (group) {
        case 0x1:
            return low == 0 ? kUssdGSM7Language : low == 1 ? kUssdUCS2Language : kUssdGSM7;
        case 0xF:
            return (low & 0x04) != 0 ? kUssdOctets : kUssdGSM7;
        default:  // 01xx: general data coding, bit 5 compressed
            return (dataCodingScheme & 0x20) != 0 ? kUssdOctets : kGeneralAlphabets[low >> 2];
    }
}

UssdText DecodeUssdString(std::string_view str, int dataCodingScheme, int charset) {
    UssdText result;
    const int form = UssdFormOf(dataCodingScheme);
    const bool hex = IsHexString(str);
    const bool ucs2Hex = hex && str.size() % 4 == 0;
    switch (form) {
        case kUssdOctets:
            result.text = std::string(str);
            return result;
        case kUssdUCS2:
            result.text = hex ? Ucs2Text(OctetsOfHex(str)) : TextInCharset(str, charset);
            break;
        case kUssdUCS2Language:
            if (hex && str.size() >= 4) {
                AppendGSMCodesAsUTF8(result.language, SeptetCodes(str.substr(0, 4)));
                result.text = Ucs2Text(OctetsOfHex(str.substr(4)));
            } else {
                result.text = TextInCharset(str, charset);
            }
            break;
        default:  // the 7-bit alphabet, with or without a language in front
            if (charset == kCharsetUCS2 && ucs2Hex) {
                result.text = Ucs2Text(OctetsOfHex(str));
            } else if (hex) {
                AppendGSMCodesAsUTF8(result.text, SeptetCodes(str));
            } else {
                result.text = TextInCharset(str, charset);
            }
            if (form == kUssdGSM7Language) {
                TakeLanguage(result);
            }
            break;
    }
    EndAtNul(result.text);
    EndAtNul(result.language);
    return result;
}

bool IsUssdCode(std::string_view text) {
    if (text.empty() || text.size() > kMaxUssdCode) {
        return false;
    }
    for (const char c : text) {
        if (std::strchr("0123456789*#+", c) == nullptr || c == '\0') {
            return false;
        }
    }
    return true;
}

bool EncodeUssdString(std::string_view utf8, int charset, std::string& out) {
    if (charset != kCharsetUCS2) {
        for (const char c : utf8) {
            if (!IsPlainCharacter(c)) {
                return false;
            }
        }
        out = std::string(utf8);
        return true;
    }
    std::u32string characters;
    if (!DecodeUtf8(utf8, characters)) {
        return false;
    }
    std::string hex;
    for (const char32_t c : characters) {
        if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            AppendUnitHex(hex, 0xD800 + static_cast<unsigned>(v >> 10));
            AppendUnitHex(hex, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
        } else {
            AppendUnitHex(hex, static_cast<unsigned>(c));
        }
    }
    out = hex;
    return true;
}

}  // namespace atsms
