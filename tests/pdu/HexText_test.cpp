#include "pdu/HexText.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

struct PieceCase {
    const char* piece;
    bool read;
    int value;
};

TEST(HexTextTest, ReadsPiecesAsModemHexadecimal) {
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

TEST(HexTextTest, TrimsWhiteSpaceAtBothEndsOnly) {
    EXPECT_EQ(TrimWhiteSpace(" \t\r\n12 34\v\f "), "12 34");
    EXPECT_EQ(TrimWhiteSpace("   "), "");
    EXPECT_EQ(TrimWhiteSpace(""), "");
    EXPECT_EQ(TrimWhiteSpace("123"), "123");
}

TEST(HexTextTest, AppendsOctetsLikeOctetToHex) {
    std::string out = "x";
    AppendOctetHex(out, 0);
    AppendOctetHex(out, 0xAB);
    AppendOctetHex(out, 0x123);
    EXPECT_EQ(out, "x00AB123");
}

}  // namespace
}  // namespace atsms
