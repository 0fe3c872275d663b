#include "sim/TextCoding.h"

#include <gtest/gtest.h>

#include "text/Utf8.h"

namespace atsms::sim {
namespace {

std::u32string Points(const std::string& utf8) {
    std::u32string points;
    EXPECT_TRUE(DecodeUtf8(utf8, points)) << utf8;
    return points;
}

TEST(SimTextCoding, Gsm7TakesTheDefaultAlphabetAndEscapesTheExtensionTable) {
    CodedText coded;
    std::string error;
    ASSERT_TRUE(EncodeGsm7(Points("@£$Δ_ÆßÉ¤¡ÄÖÑÜ§¿äöñüà\n\r"), coded, error)) << error;
    EXPECT_EQ(Flatten(coded),
              std::vector<std::uint16_t>({0x00, 0x01, 0x02, 0x10, 0x11, 0x1C, 0x1E, 0x1F,
                                          0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60,
                                          0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x0A, 0x0D}));
    ASSERT_TRUE(EncodeGsm7(Points("\f^{}\\[~]|€"), coded, error)) << error;
    ASSERT_EQ(coded.size(), 10u);
    const std::uint16_t codes[] = {0x0A, 0x14, 0x28, 0x29, 0x2F, 0x3C, 0x3D, 0x3E, 0x40, 0x65};
    for (std::size_t i = 0; i < coded.size(); ++i) {
        EXPECT_EQ(coded[i], std::vector<std::uint16_t>({27, codes[i]})) << i;
    }
    EXPECT_FALSE(EncodeGsm7(Points("Привет"), coded, error));
    EXPECT_EQ(error, "the GSM alphabet has no U+041F");
}

TEST(SimTextCoding, Ucs2WritesSurrogatePairsAboveTheBasicPlane) {
    CodedText coded;
    EncodeUcs2(Points("AЖ😀"), coded);
    ASSERT_EQ(coded.size(), 3u);
    EXPECT_EQ(coded[0], std::vector<std::uint16_t>({0x0041}));
    EXPECT_EQ(coded[1], std::vector<std::uint16_t>({0x0416}));
    EXPECT_EQ(coded[2], std::vector<std::uint16_t>({0xD83D, 0xDE00}));
    int udl = 0;
    EXPECT_EQ(Ucs2UserData({5, 0, 3, 0xAB, 2, 1}, Flatten(coded), udl),
              "050003AB020100410416D83DDE00");
    EXPECT_EQ(udl, 14);
}

TEST(SimTextCoding, Gsm7SeptetsFollowTheHeaderAfterItsFillBits) {
    const struct {
        std::vector<std::uint8_t> header;
        std::vector<std::uint16_t> codes;
        const char* hex;
        int udl;
    } cases[] = {
        {{}, {0x68, 0x65, 0x6C, 0x6C, 0x6F}, "E8329BFD06", 5},  // "hello"
        // Six octets of header take seven septets: one fill bit, so "A" (41) is shifted.
        {{5, 0, 3, 0xAB, 3, 1}, {0x41}, "050003AB030182", 8},
        // Seven octets are eight septets exactly: no fill.
        {{6, 8, 4, 0xAB, 0xCD, 3, 1}, {0x41}, "060804ABCD030141", 9},
        {{5, 0, 3, 0xAB, 3, 1}, {0x68, 0x65}, "050003AB0301D065", 9},
    };
    for (const auto& c : cases) {
        int udl = 0;
        EXPECT_EQ(PackGsm7UserData(c.header, c.codes, udl), c.hex);
        EXPECT_EQ(udl, c.udl) << c.hex;
    }
}

}  // namespace
}  // namespace atsms::sim
