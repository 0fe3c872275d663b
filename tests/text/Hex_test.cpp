#include "text/Hex.h"

#include <gtest/gtest.h>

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

TEST(HexTest, WritesOctetsAsUpperCaseHexadecimal) {
    std::string out = "x";
    AppendHexOfOctets(out, std::string("\x00\xAB\x7F\xFF", 4));
    EXPECT_EQ(out, "x00AB7FFF");
    AppendHexOfOctets(out, "");
    EXPECT_EQ(out, "x00AB7FFF");
}

}  // namespace
}  // namespace atsms
