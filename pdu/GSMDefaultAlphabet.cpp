// The default alphabet and extension table of 3GPP 23.038 in Unicode, and the UTF-8 text of
// GSM 7-bit codes.
#include "pdu/GSMDefaultAlphabet.h"

#include <algorithm>
#include <cstring>

#include "pdu/GSMAlphabet.h"
#include "text/Utf8.h"

namespace atsms {

namespace {

constexpr char32_t kDefaultAlphabet[128] = {
    U'@',      U'\u00A3', U'$',      U'\u00A5', U'\u00E8', U'\u00E9', U'\u00F9', U'\u00EC',  // 0
    U'\u00F2', U'\u00C7', U'\n',     U'\u00D8', U'\u00F8', U'\r',     U'\u00C5', U'\u00E5',  // 8
    U'\u0394', U'_',      U'\u03A6', U'\u0393', U'\u039B', U'\u03A9', U'\u03A0', U'\u03A8',  // 16
    U'\u03A3', U'\u0398', U'\u039E', U' ',      U'\u00C6', U'\u00E6', U'\u00DF', U'\u00C9',  // 24
    U' ',      U'!',      U'"',      U'#',      U'\u00A4', U'%',      U'&',      U'\'',      // 32
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',       // 40
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',       // 48
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',       // 56
    U'\u00A1', U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',       // 64
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',       // 72
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',       // 80
    U'X',      U'Y',      U'Z',      U'\u00C4', U'\u00D6', U'\u00D1', U'\u00DC', U'\u00A7',  // 88
    U'\u00BF', U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',       // 96
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',       // 104
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',       // 112
    U'x',      U'y',      U'z',      U'\u00E4', U'\u00F6', U'\u00F1', U'\u00FC', U'\u00E0',  // 120
};

// Each code's character already in UTF-8, so that the common path copies bytes.
struct EncodedCharacter {
    char bytes[3];
    unsigned char length;
};

struct EncodedTable {
    EncodedCharacter entry[128];
};

// Every character of both tables is in the basic plane: three octets at most.
constexpr EncodedCharacter Encode(char32_t c) {
    EncodedCharacter e{};
    char octets[4] = {};
    const char* const end = WriteUTF8(octets, c);
    e.length = static_cast<unsigned char>(end - octets);
    for (unsigned k = 0; k < 3; ++k) {
        e.bytes[k] = octets[k];
    }
    return e;
}

constexpr EncodedTable MakeEncodedTable() {
    EncodedTable table{};
    for (int code = 0; code < 128; ++code) {
        table.entry[code] = Encode(kDefaultAlphabet[code]);
    }
    return table;
}

constexpr EncodedTable kEncoded = MakeEncodedTable();

}  // namespace

char32_t GSMDefaultCharacter(int code) {
    return kDefaultAlphabet[code & 0x7F];
}

char32_t GSMExtensionCharacter(int code) {
    switch (code) {
        case 10:
            return U'\f';  // page break
        case 20:
            return U'^';
        case 27:
            return U' ';  // escape to a further extension table, none defined yet
        case 40:
            return U'{';
        case 41:
            return U'}';
        case 47:
            return U'\\';
        case 60:
            return U'[';
        case 61:
            return U'~';
        case 62:
            return U']';
        case 64:
            return U'|';
        case 101:
            return U'\u20AC';
        default:
            return 0;
    }
}

namespace {

// The codes that stand for themselves in both texts: their UTF-8 octet and their Windows-1252
// character are the code's own value (blank, digits, most punctuation, the Latin letters).
struct SameTable {
    bool same[256];
};

constexpr SameTable MakeSameTable() {
    SameTable table{};
    for (int code = 0; code < 128; ++code) {
        table.same[code] = kDefaultAlphabet[code] == static_cast<char32_t>(code);
    }
    // GSMAlphabet has every such code as itself but line feed, which it shows as carriage
    // return.
    table.same[10] = false;
    return table;
}

constexpr SameTable kSame = MakeSameTable();

bool AllSame(const char* codes) {
    bool all = true;
    for (int k = 0; k < 8; ++k) {
        all &= kSame.same[static_cast<unsigned char>(codes[k])];
    }
    return all;
}

// Writes the UTF-8 text of codes[0..count) at p, which has room for 3 * count + 1 octets, and
// returns the end. With kNarrow, narrow is codes itself, and each code is turned into its
// Windows-1252 character from GSMAlphabet (the codes that stand for themselves stay as they
// are).
template <bool kNarrow>
char* WriteCodes(const char* codes, char* narrow, std::size_t count, char* p) {
    std::size_t i = 0;
    while (i < count) {
        // Plain text comes in runs of characters that need no table: eight at a time.
        if (i + 8 <= count && AllSame(codes + i)) {
            std::memcpy(p, codes + i, 8);
            p += 8;
            i += 8;
            continue;
        }
        for (const std::size_t stop = std::min(count, i + 8); i < stop; ++i) {
            int code = static_cast<unsigned char>(codes[i]) & 0x7F;
            if (kNarrow) {
                narrow[i] = static_cast<char>(GSMAlphabet[code]);
            }
            if (code == kGSMEscape) {
                if (i + 1 == count) {
                    *p++ = ' ';
                    continue;
                }
                ++i;  // may step past stop; the outer loop goes on from there
                code = static_cast<unsigned char>(codes[i]) & 0x7F;
                if (kNarrow) {
                    narrow[i] = static_cast<char>(GSMAlphabet[code]);
                }
                const char32_t extended = GSMExtensionCharacter(code);
                if (extended != 0) {
                    const EncodedCharacter e = Encode(extended);
                    std::memcpy(p, e.bytes, 3);
                    p += e.length;
                    continue;
                }
            }
            // Four octets copied at once, of which the length counts; the room allows the spare.
            const EncodedCharacter& e = kEncoded.entry[code];
            std::memcpy(p, &e, 4);
            p += e.length;
        }
    }
    return p;
}

}  // namespace

void AppendGSMCodesAsUTF8(std::string& out, std::string_view codes) {
    const std::size_t start = out.size();
    out.resize(start + 3 * codes.size() + 1);
    char* const begin = &out[0] + start;
    char* const end = WriteCodes<false>(codes.data(), nullptr, codes.size(), begin);
    out.resize(start + static_cast<std::size_t>(end - begin));
}

void ConvertGSMCodes(std::string& codes, std::string& utf8) {
    const std::size_t start = utf8.size();
    utf8.resize(start + 3 * codes.size() + 1);
    char* const begin = &utf8[0] + start;
    char* const end = WriteCodes<true>(codes.data(), &codes[0], codes.size(), begin);
    utf8.resize(start + static_cast<std::size_t>(end - begin));
}

}  // namespace atsms
