// The verdict on received PDUs: a case per rule, on PDUs as modems and phones hand them over
// (with the line end and the final result behind them), and Decode's fields beside it.
#include <string>

#include <gtest/gtest.h>

#include "pdu/PDUVerdict.h"
#include "pdu/SMSPDU.h"

namespace atsms {
namespace {

const char kAnswerEnd[] = "\r\n\r\nOK\r\n";
// From +4912345678, "hello", 2025-08-13 12:45:03 (zone +02:00).
const std::string kDeliver = "00040A91942143658700005280312154308005E8329BFD06";
// Status report on reference 42, delivered (status 0).
const std::string kReport = "00062A0A919421436587528031215430805280312164408000";

struct VerdictCase {
    const char* name;
    std::string text;
    int verdict;
};

TEST(PDUVerdictTest, OneCasePerRule) {
    const VerdictCase cases[] = {
        {"deliver and the answer end", kDeliver + kAnswerEnd, kPDUReadable},
        {"a quote behind the PDU is ignored", kDeliver + "\"\r\n", kPDUReadable},
        {"status report", kReport + kAnswerEnd, kPDUReadable},
        {"submit with a relative validity period", "0011050A8110325476980000AA04D4F29C0E",
         kPDUReadable},
        // 8-bit data: TP-UDL counts octets.
        {"8-bit data", "00040A91942143658700045280312154308002CAFE", kPDUReadable},
        // TP-UDHI with a header whose one element fills it: a concatenation part.
        {"header and text", "00440A9194214365870000528031215430800A050003010201D06536FB0D",
         kPDUReadable},
        {"header with an empty user data is an empty message",
         "00440A919421436587000052803121543080"
         "00",
         kPDUReadable},
        {"a zone that is not decimal is read", "00040A9194214365870000528031215430A805E8329BFD06",
         kPDUReadable},
        {"an address of 20 digits",
         "0004149194214365870921436587"
         "000052803121543080"
         "05E8329BFD06",
         kPDUReadable},

        {"odd run of digits", kDeliver.substr(0, kDeliver.size() - 1) + kAnswerEnd, kPDUOddLength},
        {"user-data length beyond the line, the answer end behind it",
         "00040A91942143658700005280312154308009E8329BFD06" + std::string(kAnswerEnd),
         kPDUCutShort},
        {"ends inside the address", "00040A91942143" + std::string(kAnswerEnd), kPDUCutShort},
        {"service-centre part beyond the line", "07912143", kPDUCutShort},
        {"ends before the first octet", "00", kPDUCutShort},
        {"empty", "", kPDUCutShort},
        {"nothing hexadecimal", "\r\nOK\r\n", kPDUCutShort},
        {"ends inside the time stamp", "00040A919421436587000052803121", kPDUCutShort},
        {"status report without its status", kReport.substr(0, kReport.size() - 2), kPDUCutShort},
        {"status report without its discharge time", kReport.substr(0, 34), kPDUCutShort},
        {"absolute validity period cut", "0019050A811032547698000052803121", kPDUCutShort},
        {"header longer than the user data",
         "00440A919421436587000052803121543080"
         "0310"
         "D06536",
         kPDUCutShort},
        {"header element beyond the header",
         "00440A919421436587000052803121543080"
         "0A"
         "0500040102"
         "01D06536FB0D",
         kPDUCutShort},
        {"8-bit data beyond the line", "00040A91942143658700045280312154308004CAFE", kPDUCutShort},
        {"a stray character inside ends the PDU",
         "00040A91942143658700005280312154308005E832\"9BFD06", kPDUCutShort},

        {"address of 21 digits",
         "0004159194214365870921436587F1"
         "000052803121543080"
         "05E8329BFD06",
         kPDUAddressTooLong},
        {"service centre of 22 digits",
         "0C91214365870921436587092143"
         "040A91942143658700005280312154308005E8329BFD06",
         kPDUAddressTooLong},

        {"date semi-octet not decimal", "00040A91942143658700005280312A54308005E8329BFD06",
         kPDUBadTimestamp},
        {"discharge time not decimal", "00062A0A919421436587528031215430805280312164F08000",
         kPDUBadTimestamp},

        {"reserved message type", "0003" + kDeliver.substr(4), kPDUReservedType},
        {"erased record", "00FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", kPDUReservedType},
    };
    for (const VerdictCase& c : cases) {
        EXPECT_EQ(CheckPDU(c.text), c.verdict) << c.name;
        CSMSPDU pdu;
        pdu.m_strPDU = c.text;
        pdu.Decode();
        EXPECT_EQ(pdu.m_nVerdict, c.verdict) << c.name;
        EXPECT_EQ(std::string(PDUVerdictText(c.verdict)).empty(), c.verdict == kPDUReadable)
            << c.name;
        // Nothing of the answer end ever becomes text.
        EXPECT_EQ(pdu.m_strText.find("OK"), std::string::npos) << c.name;
    }
}

TEST(PDUVerdictTest, DecodeTakesNothingFromBehindTheRun) {
    // A TP-UDL of 9 on a line of five octets of text: the septets are not filled from the line
    // end and the final result.
    CSMSPDU pdu;
    pdu.m_strPDU = "00040A91942143658700005280312154308009E8329BFD06" + std::string(kAnswerEnd);
    pdu.Decode();
    EXPECT_EQ(pdu.m_nVerdict, kPDUCutShort);
    EXPECT_EQ(pdu.m_strText.substr(0, 5), "hello");
    EXPECT_LE(pdu.m_strText.size(), 6u);
    EXPECT_EQ(pdu.m_strPDU, "E8329BFD06" + std::string(kAnswerEnd));
}

TEST(PDUVerdictTest, LeadingHexRun) {
    EXPECT_EQ(LeadingHexRun("0791aB\"\r\nOK"), "0791aB");
    EXPECT_EQ(LeadingHexRun(" 07"), "");
    EXPECT_EQ(LeadingHexRun(""), "");
}

TEST(PDUVerdictTest, UserDataFitsCountsSeptetsOctetsAndHeaderElements) {
    EXPECT_TRUE(UserDataFits("E8329BFD06", 0, 5, false));
    EXPECT_FALSE(UserDataFits("E8329BFD06", 0, 6, false));  // 6 septets need 6 octets
    EXPECT_TRUE(UserDataFits("CAFE", 1, 2, false));
    EXPECT_FALSE(UserDataFits("CAFE", 2, 3, false));
    EXPECT_FALSE(UserDataFits("", 0, -1, false));
    EXPECT_TRUE(UserDataFits("", 0, 0, true));
    EXPECT_TRUE(UserDataFits("00", 1, 1, true));  // an empty header
    EXPECT_TRUE(UserDataFits("0500030102014142", 1, 8, true));
    EXPECT_FALSE(UserDataFits("0500040102014142", 1, 8, true));  // element runs past
    EXPECT_FALSE(UserDataFits("0600030102", 1, 5, true));        // header past the data
}

}  // namespace
}  // namespace atsms
