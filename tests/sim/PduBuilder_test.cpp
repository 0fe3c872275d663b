#include "sim/PduBuilder.h"

#include <gtest/gtest.h>

#include "pdu/SMSPDU.h"

namespace atsms::sim {
namespace {

const Timestamp kNoon{2025, 8, 13, 12, 45, 3, 8};
const Timestamp kLater{2025, 8, 13, 12, 46, 4, 8};

CSMSPDU Decode(const std::string& pdu) {
    CSMSPDU record;
    record.m_strPDU = pdu;
    record.Decode();
    return record;
}

struct AddressCase {
    const char* address;
    const char* field;
};

class SimAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SimAddress, EncodesLengthTypeAndValue) {
    EXPECT_EQ(EncodeAddress(GetParam().address), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SimAddress,
                         ::testing::Values(AddressCase{"+4912345678", "0A919421436587"},
                                           AddressCase{"0123456789", "0A811032547698"},
                                           AddressCase{"+491234567", "099194214365F7"},
                                           AddressCase{"*100#", "05811A00FB"},
                                           AddressCase{"MyBank", "0BD0CDBC30EC5E03"}));

TEST(SimPduBuilder, AlphanumericAddressHoldsAtMostElevenCharacters) {
    EXPECT_EQ(EncodeAddress("ABCDEFGHIJKLM"), EncodeAddress("ABCDEFGHIJK"));
    EXPECT_EQ(EncodeAddress("ABCDEFGHIJK").substr(0, 4), "14D0");  // 20 semi-octets
}

TEST(SimPduBuilder, TimestampCarriesItsZoneWithTheSignInTheTensSemiOctet) {
    EXPECT_EQ(EncodeTimestamp(kNoon), "52803121543080");
    Timestamp west = kNoon;
    west.zoneQuarters = -20;
    EXPECT_EQ(EncodeTimestamp(west).substr(12), "0A");
    west.zoneQuarters = -5;
    EXPECT_EQ(EncodeTimestamp(west).substr(12), "58");
    west.zoneQuarters = 0;
    EXPECT_EQ(EncodeTimestamp(west).substr(12), "00");
}

TEST(SimPduBuilder, ServiceCentrePart) {
    EXPECT_EQ(EncodeServiceCentre("+491710760000"), "0791947101670000");
    EXPECT_EQ(EncodeServiceCentre("0171076"), "0581101770F6");
    EXPECT_EQ(EncodeServiceCentre(""), "00");
}

TEST(SimPduBuilder, TpduLengthLeavesOutTheServiceCentre) {
    EXPECT_EQ(TpduLength("0011000A9194214365870000FF05E8329BFD06"), 18);
    EXPECT_EQ(TpduLength("0791947101670000"
                         "11000A9194214365870000FF05E8329BFD06"),
              18);
    EXPECT_EQ(TpduLength("0011000"), -1);     // odd
    EXPECT_EQ(TpduLength("00XY"), -1);        // not hexadecimal
    EXPECT_EQ(TpduLength("0791947101"), -1);  // shorter than its service-centre part
}

TEST(SimPduBuilder, TextDeliverDecodesToWhatWentIn) {
    std::string pdu = BuildDeliver(MakeTextDeliver("+491710760000", "+4912345678", "hello", kNoon));
    EXPECT_EQ(pdu,
              "0791947101670000"
              "04"
              "0A919421436587"
              "00"
              "00"
              "52803121543080"
              "05"
              "E8329BFD06");
    CSMSPDU d = Decode(pdu);
    EXPECT_EQ(d.m_nMessageType, 0);
    EXPECT_EQ(d.m_strSMSCAddress, "+491710760000");
    EXPECT_EQ(d.m_strPhoneNumber, "+4912345678");
    EXPECT_EQ(d.m_strText, "hello");
    EXPECT_EQ(d.m_strServiceCentreTimestamp, "2025-08-13 12:45:03");
}

TEST(SimPduBuilder, TextOfTheWholeAlphabetRangeSurvives) {
    const std::string text = "\xC4rger @ 5\xA3 & \xE9t\xE9?";  // Windows-1252: Ä £ é
    CSMSPDU d = Decode(BuildDeliver(MakeTextDeliver("", "0301234", text, kNoon)));
    EXPECT_EQ(d.m_strText, text);
    EXPECT_EQ(d.m_strPhoneNumber, "0301234");
}

TEST(SimPduBuilder, DeliverKeepsRawUserDataAndItsFlags) {
    DeliverFields fields;
    fields.originator = "+4912345678";
    fields.serviceCentreTime = kNoon;
    fields.dcs = 0x08;  // UCS2
    fields.udhi = true;
    fields.statusReported = true;
    fields.udl = 10;
    fields.userData =
        "050003AB0201"
        "00480069";  // concatenation header, then "Hi"
    std::string pdu = BuildDeliver(fields);
    CSMSPDU d = Decode(pdu);
    EXPECT_EQ(d.m_nFirstOctet, 0x64);
    EXPECT_EQ(d.m_nDataCodingScheme, 8);
    EXPECT_EQ(d.m_nUserDataLength, 10);
    EXPECT_EQ(pdu.substr(pdu.size() - fields.userData.size() - 2), "0A" + fields.userData);
}

TEST(SimPduBuilder, StatusReportDecodesToItsReferenceStatusAndTimes) {
    StatusReportFields fields;
    fields.smsc = "+491710760000";
    fields.reference = 42;
    fields.recipient = "+4912345678";
    fields.serviceCentreTime = kNoon;
    fields.dischargeTime = kLater;
    fields.status = 70;
    std::string pdu = BuildStatusReport(fields);
    EXPECT_EQ(pdu,
              "0791947101670000"
              "06"
              "2A"
              "0A919421436587"
              "52803121543080"
              "52803121644080"
              "46");
    CSMSPDU d = Decode(pdu);
    EXPECT_EQ(d.m_nMessageType, 2);
    EXPECT_EQ(d.m_nMessageReference, 42);
    EXPECT_EQ(d.m_strPhoneNumber, "+4912345678");
    EXPECT_EQ(d.m_strServiceCentreTimestamp, "2025-08-13 12:45:03");
    EXPECT_EQ(d.m_strDischargeTime, "2025-08-13 12:46:04");
    EXPECT_EQ(d.m_nStatus, 70);
}

}  // namespace
}  // namespace atsms::sim
