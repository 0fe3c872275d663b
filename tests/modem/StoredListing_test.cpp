// The "+CMGL:" entries of a listing answer and the stored status of a header field.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modem/StoredListing.h"

namespace {

using atsms::CStoredEntry;
using atsms::ParseListing;

TEST(StoredListingTest, StoredStatusInPduAndTextForms) {
    const struct {
        const char* field;
        int status;
    } cases[] = {
        {"0", 0},
        {" 1", 1},
        {"2", 2},
        {"3", 3},
        {"\"REC UNREAD\"", 0},
        {"\"REC READ\"", 1},
        {"STO UNSENT", 2},
        {"\"STO SENT\"", 3},
        {"4", -1},
        {"", -1},
        {"\"ALL\"", -1},
        {"01x", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(atsms::StoredStatusOf(c.field), c.status) << c.field;
    }
}

TEST(StoredListingTest, EveryEntryWithIndexStatusLengthAndPdu) {
    const std::string answer =
        "+CMGL: 1,0,,23\r\nAAAA\r\n"
        "+CMTI: \"SM\",7\r\n"  // an unsolicited line between entries
        "+CMGL: 12,3,\"alpha\",17\r\nBBBB\r\n"
        "+CMGL: 3,\"REC READ\",,5\r\nCC\r\n"
        "\r\nOK\r\n";
    const std::vector<CStoredEntry> entries = ParseListing(answer);
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        int index;
        int status;
        long length;
        const char* pdu;
    } expected[] = {{1, 0, 23, "AAAA"}, {12, 3, 17, "BBBB"}, {3, 1, 5, "CC"}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].m_nIndex, expected[i].index) << i;
        EXPECT_EQ(entries[i].m_nStatus, expected[i].status) << i;
        EXPECT_EQ(entries[i].m_nLength, expected[i].length) << i;
        EXPECT_EQ(entries[i].m_strPDU, expected[i].pdu) << i;
    }
}

TEST(StoredListingTest, AnEntryWithoutItsPduLineIsStillListed) {
    // The first entry's PDU line is missing (the next header follows), the last one's has
    // not arrived.
    const std::vector<CStoredEntry> entries =
        ParseListing("+CMGL: 4,1,,23\r\n+CMGL: 5,1,,23\r\n0004");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_nIndex, 4);
    EXPECT_EQ(entries[0].m_strPDU, "");
    EXPECT_EQ(entries[1].m_nIndex, 5);
    EXPECT_EQ(entries[1].m_strPDU, "0004");
}

TEST(StoredListingTest, HeadersWithoutANumericIndexArePassedOver) {
    const char* answers[] = {"+CMGL: x,1,,23\r\nAAAA\r\n", "+CMGL: \r\nAAAA\r\n",
                             "+CMGL: 1\r\nAAAA\r\n", "text +CMGL: 1,1,,5\r\nAAAA\r\n",
                             "\r\nOK\r\n"};
    for (const char* answer : answers) {
        EXPECT_TRUE(ParseListing(answer).empty()) << answer;
    }
}

TEST(StoredListingTest, WholePduNeedsTheCentrePartAndTheAnnouncedOctets) {
    EXPECT_TRUE(atsms::HoldsWholePDU("0001020304", 4));
    EXPECT_TRUE(atsms::HoldsWholePDU("019101020304\r\nOK", 4));
    EXPECT_FALSE(atsms::HoldsWholePDU("00010203", 4));
    EXPECT_FALSE(atsms::HoldsWholePDU("0191010203", 4));
    EXPECT_FALSE(atsms::HoldsWholePDU("0", 0));
    EXPECT_FALSE(atsms::HoldsWholePDU("", 1));
}

}  // namespace
