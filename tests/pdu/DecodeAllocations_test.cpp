// Decoding into a reused record allocates nothing once its texts have grown to fit. The test
// program has the benchmarks' replacement of global operator new, which counts allocations.
#include <gtest/gtest.h>

#include <string>

#include "AllocationCount.h"
#include "pdu/SMSPDU.h"

namespace atsms {
namespace {

// Messages of every kind Decode reads, as modems list them: each fills other fields, and
// several have time stamps whose ISO form does not fit a short string.
const char* const kPDUs[] = {
    // SMS-DELIVER, 160 characters of 7-bit text, service centre given.
    "0791947106004034040C91947107165476000052803121543080A054741914AFA7C76B9058FEBEBB41E6371EA4"
    "AEB7E173D0DB5E9683E8E832881DD6E741E4F719048BC966B49AED86CB81003F15155D06C5EBE9F11A2496BFEF6E"
    "90F98D07A9EB6DF81CF4B697E5203ABA0C6287F57910F97D06C162B219AD66BBE17220C04F45459741F17A7ABC06"
    "89E5EFBB1B647EE341EA7A1B3E07BDED6539888E2E83D8617D1E447E9F41\r\n\r\nOK\r\n",
    // UCS2: Latin, Cyrillic and an emoji as a surrogate pair.
    "00040A9194214365870008528031215430802000470072"
    "00FC00DF0065002C0020041F044004380432043504420020D83DDE00\r\n",
    // A part of a concatenated UCS2 message with a 16-bit reference.
    "00440A919421436587000852803121543080"
    "23060804123402010427043004410442044C0020043F0435044004320430044F002C0020",
    // Alphanumeric sender.
    "00040BD0CDBC30EC5E03000052803121543080"
    "11D9775D0E1ABFC965507A0E8AC96634",
    // 8-bit data.
    "00040A9194214365870004528031215430800500017F80FF",
    // A status report: two time stamps.
    "00062A0A9194214365875280312154308052803121644080"
    "46\r\n\r\nOK\r\n",
    // A stored SMS-SUBMIT with a header.
    "0051050A8110325476980004AA080500030A0202CAFE",
    // Cut short inside the user data.
    "00040A9194214365870008528031215430802000470072",
};

// Decodes pduText into pdu and returns the allocations that Decode made.
std::size_t AllocationsOfDecode(CSMSPDU& pdu, const std::string& pduText) {
    pdu.m_strPDU = pduText;
    const std::size_t before = AllocationCount();
    pdu.Decode();
    return AllocationCount() - before;
}

TEST(DecodeAllocationsTest, TheCounterSeesAllocations) {
    const std::size_t before = AllocationCount();
    const std::string text(100, 'x');
    EXPECT_EQ(AllocationCount() - before, 1u);
}

TEST(DecodeAllocationsTest, AReusedRecordDecodesEveryKindWithoutAllocating) {
    CSMSPDU pdu;
    // The first pass grows the record's texts to the longest of each; after it the texts keep
    // their room, whatever message comes next.
    for (const char* text : kPDUs) {
        AllocationsOfDecode(pdu, text);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* text : kPDUs) {
            EXPECT_EQ(AllocationsOfDecode(pdu, text), 0u) << text;
        }
    }
}

TEST(DecodeAllocationsTest, TheTimeStampsAreStillThere) {
    CSMSPDU pdu;
    AllocationsOfDecode(pdu, kPDUs[5]);
    EXPECT_EQ(AllocationsOfDecode(pdu, kPDUs[5]), 0u);
    EXPECT_EQ(pdu.GetServiceCentreTimestamp(), "2025-08-13 12:45:03");
    EXPECT_EQ(pdu.GetDischargeTime(), "2025-08-13 12:46:04");
    EXPECT_EQ(pdu.m_strServiceCentreTimestampISO, "2025-08-13T12:45:03+02:00");
    EXPECT_EQ(pdu.m_strDischargeTimeISO, "2025-08-13T12:46:04+02:00");
    EXPECT_EQ(pdu.m_nStatus, 0x46);
}

}  // namespace
}  // namespace atsms
