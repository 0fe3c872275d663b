#include <gtest/gtest.h>

#include "pdu/SMSPDU.h"

namespace atsms {
namespace {

TEST(SemiOctetsTest, EncodesSwappedPairsFillingOddCounts) {
    const struct {
        const char* number;
        const char* hex;
        int octets;
    } cases[] = {
        {"491234567", "94214365F7", 5},
        {"4912345678", "9421436587", 5},
        {"0123456789", "1032547698", 5},
        {"1", "F1", 1},
        {"", "", 0},
        {" \t491234567\r\n", "94214365F7", 5},
        {"   ", "", 0},
        {"12 34", "213 F4", 3},  // white space inside stays as it is
        {"*#", "#*", 1},
    };
    for (const auto& c : cases) {
        std::string hex = "00";
        EXPECT_EQ(EncodeSemiOctets(hex, c.number), c.octets) << c.number;
        EXPECT_EQ(hex, std::string("00") + c.hex) << c.number;
    }
}

TEST(SemiOctetsTest, DecodesSwappedPairs) {
    const struct {
        const char* digits;
        int type;
        const char* number;
    } cases[] = {
        {"9421436587", 145, "+4912345678"},
        {"94214365F7", 145, "+491234567"},
        {"94214365f7", 145, "+491234567"},
        {"1032547698", 129, "0123456789"},
        {"21436587F9", 145, "+123456789"},
        {"", 145, "+"},
        {"", 129, ""},
        {"", -1, ""},
        {"9421436587", -1, "4912345678"},
        {"A1B2", 129, "1*2#"},
        {"CDEF", 129, "bac"},
        {"942", 145, "+492"},        // a lone character at the end comes out as it stands
        {"94\r\n21", 145, "+4912"},  // characters that are no semi-octet are left out
    };
    for (const auto& c : cases) {
        std::string out = "left over";
        DecodeSemiOctets(c.digits, c.type, out);
        EXPECT_EQ(out, c.number) << c.digits;
    }
}

TEST(SemiOctetsTest, DecodingUndoesEncoding) {
    const char* numbers[] = {"4912345678", "491234567", "1", "", "0123456789012345678"};
    for (const char* number : numbers) {
        std::string hex;
        EncodeSemiOctets(hex, number);
        std::string back;
        DecodeSemiOctets(hex, 145, back);
        EXPECT_EQ(back, std::string("+") + number);
    }
}

TEST(SemiOctetsTest, AddressLengthCountsTheUsefulDigitsAndTheTypeOfNumberGivesThePlus) {
    const struct {
        const char* pdu;  // an SMS-DELIVER up to its address and protocol identifier
        const char* number;
    } cases[] = {
        {"0004038121430000", "123"},  // the filler is 4, not F
        {"0004038121F30000", "123"},
        {"0004018121"
         "0000",
         "1"},
        {"0004028121"
         "0000",
         "12"},
        {"00040A919421436587"
         "0000",
         "+4912345678"},
        {"00040A979421436587"
         "0000",
         "+4912345678"},  // international, private plan
        {"00040A909421436587"
         "0000",
         "+4912345678"},  // international, unknown plan
        {"00040A999421436587"
         "0000",
         "+4912345678"},
        {"00040A819421436587"
         "0000",
         "4912345678"},
        {"00040AA19421436587"
         "0000",
         "4912345678"},  // national
        {"00040AB19421436587"
         "0000",
         "4912345678"},  // network specific
    };
    for (const auto& c : cases) {
        CSMSPDU pdu;
        pdu.m_strPDU = std::string(c.pdu) + "52803121543080" + "05E8329BFD06";
        pdu.Decode();
        EXPECT_EQ(pdu.m_strPhoneNumber, c.number) << c.pdu;
        EXPECT_EQ(pdu.m_strText, "hello") << c.pdu;
    }
    std::string out;
    DecodeAddressDigits("214365", 5, 0x91, out);
    EXPECT_EQ(out, "+12345");
    DecodeAddressDigits("2143", 9, 0x81, out);  // more than there is: what is there
    EXPECT_EQ(out, "1234");
    DecodeSemiOctets("9421436587", 0x97, out);
    EXPECT_EQ(out, "+4912345678");
}

}  // namespace
}  // namespace atsms
