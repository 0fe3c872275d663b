#include "text/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace atsms {
namespace {

struct PieceCase {
    const char* piece;
    bool read;
    int value;
};

TEST(HexTest, ReadsPiecesAsModemHexadecimal) {
    const PieceCase cases[] = {
        {"00", true, 0},  {"0A", true, 10}, {"0a", true, 10}, {"FF", true, 255},  {"ff", true, 255},
        {"7", true, 7},   {" 7", true, 7},  {"\t7", true, 7}, {"7 ", true, 7},    {"7Z", true, 7},
        {"Z7", false, 0}, {"", false, 0},   {"  ", false, 0}, {"\r\n", false, 0}, {"OK", false, 0},
        {"-1", false, 0}, {"+1", false, 0}, {"G0", false, 0},
    };
    for (const PieceCase& c : cases) {
        int value = -1;
        EXPECT_EQ(ReadHexPiece(c.piece, value), c.read) << '"' << c.piece << '"';
        EXPECT_EQ(value, c.read ? c.value : -1) << '"' << c.piece << '"';
    }
}

TEST(HexTest, AppendsOctetsLikeOctetToHex) {
    std::string out = "x";
    AppendOctetHex(out, 0);
    AppendOctetHex(out, 0xAB);
    AppendOctetHex(out, 0x123);
    EXPECT_EQ(out, "x00AB123");
}

TEST(HexTest, ReadsOctetsUpToTheFirstBrokenPair) {
    const struct {
        const char* hex;
        size_t most;
        std::vector<unsigned char> octets;
    } cases[] = {
        {"00ff7F80", 10, {0x00, 0xFF, 0x7F, 0x80}},
        {"00ff7F80", 2, {0x00, 0xFF}},
        {"CAFE\r\nOK", 10, {0xCA, 0xFE}},
        {"CAF", 10, {0xCA}},
        {"CA F0", 10, {0xCA}},
        {" CA", 10, {}},
        {"", 10, {}},
        {"CAFE", 0, {}},
    };
    for (const auto& c : cases) {
        unsigned char out[16] = {};
        const size_t read = ReadOctetsFromHex(c.hex, out, c.most);
        EXPECT_EQ(std::vector<unsigned char>(out, out + read), c.octets) << c.hex;
    }
}

// The readers take several characters at a time; a broken character at any place, near or
// far from the end, and any octet limit must give what one character at a time gives.
TEST(HexTest, StopsAtABrokenCharacterWhereverItIs) {
    const std::string digits = "0123456789abcdefABCDEF0123456789ABCDEF01";
    for (std::size_t broken = 0; broken <= digits.size(); ++broken) {
        for (const char bad : {'G', '\r', ' ', '\0'}) {
            std::string hex = digits;
            if (broken < hex.size()) {
                hex[broken] = bad;
            }
            EXPECT_EQ(LeadingHexDigits(hex), broken) << broken;
            for (const std::size_t most : {std::size_t{0}, std::size_t{3}, std::size_t{4},
                                           std::size_t{9}, std::size_t{20}, std::size_t{30}}) {
                unsigned char out[32] = {};
                const std::size_t read = ReadOctetsFromHex(hex, out, most);
                ASSERT_EQ(read, std::min(broken / 2, most)) << broken << " " << most;
                for (std::size_t k = 0; k < read; ++k) {
                    EXPECT_EQ(out[k], std::stoi(digits.substr(2 * k, 2), nullptr, 16)) << k;
                }
            }
        }
    }
}

// Every byte value, at every place of the eight that are tested at once.
TEST(HexTest, TellsEveryCharacterFromADigitEightAtATime) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool digit = HexDigitValue(static_cast<char>(byte)) >= 0;
        for (std::size_t at = 0; at < 8; ++at) {
            std::string hex = "aF09Bc3d";
            hex[at] = static_cast<char>(byte);
            EXPECT_EQ(LeadingHexDigits(hex), digit ? 8 : at) << byte << " at " << at;
            unsigned char out[4] = {};
            EXPECT_EQ(ReadOctetsFromHex(hex, out, 4), digit ? 4 : at / 2) << byte << " at " << at;
            if (digit) {
                EXPECT_EQ(out[at / 2], std::stoi(hex.substr(at - at % 2, 2), nullptr, 16)) << byte;
            }
        }
    }
}

TEST(HexTest, WritesOctetsAsUpperCaseHexadecimal) {
    std::string out = "x";
    AppendHexOfOctets(out, std::string("\x00\xAB\x7F\xFF", 4));
    EXPECT_EQ(out, "x00AB7FFF");
    AppendHexOfOctets(out, "");
    EXPECT_EQ(out, "x00AB7FFF");
}

}  // namespace
}  // namespace atsms
