#include "pdu/UserData.h"

#include <gtest/gtest.h>

#include <string>

#include "pdu/DataCoding.h"
#include "pdu/SMSPDU.h"

namespace atsms {
namespace {

constexpr int kDeliver = 0x04;
constexpr int kDeliverWithHeader = 0x44;
const char kAnswerEnd[] = "\r\n\r\nOK\r\n";

struct Result {
    std::string text;
    std::string utf8;
    std::string dataHex;
    int alphabet;
    int messageClass;
    int reference;
    int part;
    int total;
};

Result Decoded(int firstOctet, int scheme, int userDataLength, const std::string& hex) {
    CSMSPDU pdu;
    pdu.m_nFirstOctet = firstOctet;
    pdu.m_nDataCodingScheme = scheme;
    pdu.m_nUserDataLength = userDataLength;
    DecodeUserData(pdu, hex);
    return {pdu.m_strText,       pdu.m_strTextUTF8,      pdu.m_strUserDataHex, pdu.m_nAlphabet,
            pdu.m_nMessageClass, pdu.m_nConcatReference, pdu.m_nConcatPart,    pdu.m_nConcatTotal};
}

// 7-bit user data behind headers of every fill: the header is 1 + UDHL octets, the text
// starts at the next septet boundary, and the UDL counts the header's septets too.
TEST(UserDataTest, SeptetTextStartsBehindTheHeaderAndItsFillBits) {
    const struct {
        const char* name;
        const char* hex;
        int septets;
        const char* text;
        int reference;
        int part;
        int total;
    } cases[] = {
        {"UDHL 5, 1 fill bit", "0500032A0301906536FB0DBABFE56C32", 18, "Hello world", 42, 1, 3},
        {"UDHL 6, no fill", "06080412340202C8329BFD06DDDF723619", 19, "Hello world", 0x1234, 2, 2},
        {"UDHL 4, 2 fill bits, element cut by the header", "040003070220D3", 8, "Hi", -1, -1, -1},
        {"UDHL 2, 4 fill bits", "027000804C03", 6, "Hi", -1, -1, -1},
        {"UDHL 0, 6 fill bits", "0000320D", 4, "Hi", -1, -1, -1},
        {"UDL covers only the header", "0500032A0301906536FB0DBABFE56C32", 7, "", 42, 1, 3},
        {"UDL shorter than the header", "0500032A0301906536FB0DBABFE56C32", 3, "", -1, -1, -1},
        {"header longer than the data", "FF00032A0301", 40, "", -1, -1, -1},
        {"UDL 0", "0500032A0301906536FB0DBABFE56C32", 0, "", -1, -1, -1},
    };
    for (const auto& c : cases) {
        const Result r =
            Decoded(kDeliverWithHeader, 0x00, c.septets, c.hex + std::string(kAnswerEnd));
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.utf8, c.text) << c.name;
        EXPECT_EQ(r.dataHex, "") << c.name;
        EXPECT_EQ(r.alphabet, kAlphabetGSM7) << c.name;
        EXPECT_EQ(r.reference, c.reference) << c.name;
        EXPECT_EQ(r.part, c.part) << c.name;
        EXPECT_EQ(r.total, c.total) << c.name;
    }
}

TEST(UserDataTest, EscapeRightBehindTheHeader) {
    const Result r = Decoded(kDeliverWithHeader, 0x00, 12, "0500030102023628FC2605");
    EXPECT_EQ(r.utf8, "{x}");
    EXPECT_EQ(r.text, "*(x*)");  // the narrow table shows the escape as "*" and the code itself
    EXPECT_EQ(r.part, 2);
}

TEST(UserDataTest, WithoutTheHeaderFlagTheHeaderIsText) {
    // What the plain decoder always did: the header octets unpack as characters.
    const Result r = Decoded(kDeliver, 0x00, 18, "0500032A0301906536FB0DBABFE56C32");
    EXPECT_EQ(r.text.size(), 18u);
    EXPECT_EQ(r.text.substr(7), "Hello world");
    EXPECT_EQ(r.reference, -1);
}

TEST(UserDataTest, DecodesOctetAlphabets) {
    const struct {
        const char* name;
        int firstOctet;
        int scheme;
        int length;
        const char* hex;
        std::string text;
        std::string utf8;
        std::string dataHex;
        int alphabet;
        int messageClass;
        int part;
    } cases[] = {
        {"8-bit", kDeliver, 0x04, 5, "00017F80FF", std::string("\x00\x01\x7F\x80\xFF", 5), "",
         "00017F80FF", kAlphabet8Bit, -1, -1},
        {"8-bit class 1", kDeliver, 0xF5, 2, "ABCD", "\xAB\xCD", "", "ABCD", kAlphabet8Bit, 1, -1},
        {"8-bit behind a header", kDeliverWithHeader, 0x04, 8, "050003090201CAFE", "\xCA\xFE", "",
         "CAFE", kAlphabet8Bit, -1, 1},
        {"lower-case hexadecimal", kDeliver, 0x04, 2, "cafe", "\xCA\xFE", "", "CAFE", kAlphabet8Bit,
         -1, -1},
        {"UCS2", kDeliver, 0x08, 4, "041F0440", "??", u8"\u041F\u0440", "", kAlphabetUCS2, -1, -1},
        {"UCS2 behind a 16-bit reference", kDeliverWithHeader, 0x08, 11, "06080400070302004100E9",
         "A\xE9", u8"A\u00E9", "", kAlphabetUCS2, -1, 2},
        {"UCS2 class 0", kDeliver, 0x18, 2, "0041", "A", "A", "", kAlphabetUCS2, 0, -1},
        {"message waiting, UCS2", kDeliver, 0xE8, 2, "0041", "A", "A", "", kAlphabetUCS2, -1, -1},
        {"compressed", kDeliver, 0x20, 4, "0A1B2C3D", "", "", "0A1B2C3D", kAlphabetOther, -1, -1},
        {"compressed behind a header", kDeliverWithHeader, 0x30, 7, "05000301020209", "", "", "09",
         kAlphabetOther, 0, 2},
        {"reserved alphabet", kDeliver, 0x0C, 2, "1234", "", "", "1234", kAlphabetOther, -1, -1},
        // A reserved coding group is read as the GSM 7-bit default alphabet (23.038 section 4).
        {"reserved group", kDeliver, 0x85, 2, "1234", "?h", "\xCE\xA6h", "", kAlphabetGSM7, -1, -1},
        // The data as far as it goes: the length reaches past it, a pair is broken, or the
        // header runs past the data.
        {"length beyond the data", kDeliver, 0x04, 200, "CAFE", "\xCA\xFE", "", "CAFE",
         kAlphabet8Bit, -1, -1},
        {"broken pair", kDeliver, 0x04, 4, "CAF", "\xCA", "", "CA", kAlphabet8Bit, -1, -1},
        {"header beyond the data", kDeliverWithHeader, 0x04, 9, "0800030902", "", "", "",
         kAlphabet8Bit, -1, -1},
        {"length 0", kDeliver, 0x08, 0, "0041", "", "", "", kAlphabetUCS2, -1, -1},
        {"length unread", kDeliver, 0x04, -1, "CAFE", "", "", "", kAlphabet8Bit, -1, -1},
    };
    for (const auto& c : cases) {
        const Result r = Decoded(c.firstOctet, c.scheme, c.length, c.hex + std::string(kAnswerEnd));
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.utf8, c.utf8) << c.name;
        EXPECT_EQ(r.dataHex, c.dataHex) << c.name;
        EXPECT_EQ(r.alphabet, c.alphabet) << c.name;
        EXPECT_EQ(r.messageClass, c.messageClass) << c.name;
        EXPECT_EQ(r.part, c.part) << c.name;
    }
}

TEST(UserDataTest, ReadsOnlyTheUserDataLength) {
    // Hexadecimal digits behind the user data (another PDU, say) are not taken.
    EXPECT_EQ(Decoded(kDeliver, 0x04, 2, "CAFE0102").dataHex, "CAFE");
    EXPECT_EQ(Decoded(kDeliver, 0x08, 2, "00410042").utf8, "A");
    EXPECT_EQ(Decoded(kDeliver, 0x00, 2, "C8340102").text, "Hi");
}

TEST(UserDataTest, AnUnreadFirstOctetMeansNoHeader) {
    const Result r = Decoded(-1, 0x04, 6, "050003090201");
    EXPECT_EQ(r.dataHex, "050003090201");
    EXPECT_EQ(r.part, -1);
}

}  // namespace
}  // namespace atsms
