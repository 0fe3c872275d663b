#include "pdu/DataCoding.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

TEST(DataCodingTest, ReadsEachCodingGroup) {
    const struct {
        int scheme;
        int alphabet;
        int messageClass;
    } cases[] = {
        // General data coding: alphabet in bits 3-2, a class in bits 1-0 when bit 4 is set.
        {0x00, kAlphabetGSM7, -1},
        {0x03, kAlphabetGSM7, -1},  // class bits without bit 4 mean nothing
        {0x04, kAlphabet8Bit, -1},
        {0x08, kAlphabetUCS2, -1},
        {0x0C, kAlphabetOther, -1},  // reserved alphabet
        {0x10, kAlphabetGSM7, 0},    // flash
        {0x11, kAlphabetGSM7, 1},
        {0x16, kAlphabet8Bit, 2},
        {0x1B, kAlphabetUCS2, 3},
        {0x20, kAlphabetOther, -1},  // compressed
        {0x38, kAlphabetOther, 0},   // compressed UCS2 with a class
        // The same marked for automatic deletion.
        {0x40, kAlphabetGSM7, -1},
        {0x48, kAlphabetUCS2, -1},
        {0x52, kAlphabetGSM7, 2},
        {0x64, kAlphabetOther, -1},
        {0x7F, kAlphabetOther, 3},
        // Reserved coding groups are read as the GSM 7-bit default alphabet (23.038 section 4).
        {0x80, kAlphabetGSM7, -1},
        {0xB4, kAlphabetGSM7, -1},
        // Message waiting indication: discard and store in 7-bit, store in UCS2.
        {0xC0, kAlphabetGSM7, -1},
        {0xCB, kAlphabetGSM7, -1},
        {0xD8, kAlphabetGSM7, -1},
        {0xE0, kAlphabetUCS2, -1},
        {0xEF, kAlphabetUCS2, -1},
        // Data coding and message class: bit 2 chooses 8-bit, the class is always there.
        {0xF0, kAlphabetGSM7, 0},
        {0xF1, kAlphabetGSM7, 1},
        {0xF4, kAlphabet8Bit, 0},
        {0xF6, kAlphabet8Bit, 2},
        {0xFF, kAlphabet8Bit, 3},
        // A scheme that could not be read stays 7-bit.
        {-1, kAlphabetGSM7, -1},
        {256, kAlphabetGSM7, -1},
    };
    for (const auto& c : cases) {
        const DataCoding coding = GetDataCoding(c.scheme);
        EXPECT_EQ(coding.alphabet, c.alphabet) << std::hex << c.scheme;
        EXPECT_EQ(coding.messageClass, c.messageClass) << std::hex << c.scheme;
    }
}

TEST(DataCodingTest, CountsUserDataOctetsByAlphabet) {
    EXPECT_EQ(GetUserDataOctets(kAlphabetGSM7, 160), 140);
    EXPECT_EQ(GetUserDataOctets(kAlphabetGSM7, 153), 134);  // one part of a long message
    EXPECT_EQ(GetUserDataOctets(kAlphabetGSM7, 1), 1);
    EXPECT_EQ(GetUserDataOctets(kAlphabetGSM7, 0), 0);
    EXPECT_EQ(GetUserDataOctets(kAlphabetUCS2, 140), 140);
    EXPECT_EQ(GetUserDataOctets(kAlphabet8Bit, 5), 5);
    EXPECT_EQ(GetUserDataOctets(kAlphabetOther, 4), 4);
    EXPECT_EQ(GetUserDataOctets(kAlphabetGSM7, -1), -1);
}

}  // namespace
}  // namespace atsms
