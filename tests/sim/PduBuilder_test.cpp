#include "sim/PduBuilder.h"

#include <gtest/gtest.h>

#include "pdu/SMSPDU.h"
#include "pdu/SubmitEncoder.h"
#include "sim/SubmitPdu.h"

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

std::vector<CSMSPDU> DecodeAll(const TextRequest& request) {
    std::vector<DeliverFields> delivers;
    std::string error;
    EXPECT_TRUE(MakeTextDelivers(request, "+491710760000", kNoon, delivers, error)) << error;
    std::vector<CSMSPDU> decoded;
    for (const DeliverFields& fields : delivers) {
        decoded.push_back(Decode(BuildDeliver(fields)));
    }
    return decoded;
}

TEST(SimPduBuilder, Ucs2MessageCarriesLatinCyrillicAndASurrogatePair) {
    TextRequest request;
    request.originator = "+4912345678";
    request.text = "Hi Привет 😀";
    request.ucs2 = true;
    const std::vector<CSMSPDU> d = DecodeAll(request);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].m_nDataCodingScheme, 0x08);
    EXPECT_EQ(d[0].m_nFirstOctet, 0x04);  // no header
    EXPECT_EQ(d[0].m_nUserDataLength, 2 * 12);
    EXPECT_EQ(d[0].m_strTextUTF8, request.text);
    EXPECT_EQ(d[0].m_nConcatTotal, -1);
    EXPECT_EQ(d[0].m_strPhoneNumber, "+4912345678");
}

// The parts of each long text: how many, and what each carries; together the whole text.
TEST(SimPduBuilder, LongTextsAreCutIntoConcatenatedPartsOfWholeCharacters) {
    const std::string cyrillic = "Съешь же ещё этих мягких французских булок, да выпей чаю. ";
    const struct {
        const char* name;
        std::string text;
        bool ucs2;
        bool reference16;
        int dcs;
        std::vector<std::size_t> septetsOrOctets;  // TP-UDL of each part
        std::string firstPartText;
    } cases[] = {
        // 7-bit: 153 septets a part after a header of 7 septets (six octets, one fill bit).
        {"7-bit",
         std::string(400, 'x'),
         false,
         false,
         0x00,
         {160, 160, 7 + 94},
         std::string(153, 'x')},
        // The escaped euro stays whole: part 1 ends one septet early.
        {"7-bit escape",
         std::string(152, 'a') + "€" + "b",
         false,
         false,
         0x00,
         {7 + 152, 7 + 3},
         std::string(152, 'a')},
        // 16-bit reference: eight septets of header, 152 septets a part.
        {"7-bit ref16",
         std::string(153, 'y'),
         false,
         true,
         0x00,
         {160, 8 + 1},
         std::string(152, 'y')},
        // UCS2: 67 units a part (134 octets and a header of 6).
        {"UCS2", cyrillic + cyrillic, false, false, 0x08, {140, 6 + 2 * 49}, ""},
        // 16-bit reference: 66 units; the surrogate pair at 66/67 moves to part 2.
        {"UCS2 ref16 pair",
         std::string(65, 'z') + "😀" + "z",
         true,
         true,
         0x08,
         {7 + 130, 7 + 6},
         std::string(65, 'z')},
    };
    for (const auto& c : cases) {
        TextRequest request;
        request.originator = "MyBank";
        request.text = c.text;
        request.ucs2 = c.ucs2;
        request.concatenated = true;
        request.reference = 200;
        request.reference16 = c.reference16;
        const std::vector<CSMSPDU> d = DecodeAll(request);
        ASSERT_EQ(d.size(), c.septetsOrOctets.size()) << c.name;
        std::string joined;
        for (std::size_t i = 0; i < d.size(); ++i) {
            EXPECT_EQ(d[i].m_nFirstOctet, 0x44) << c.name;  // TP-UDHI
            EXPECT_EQ(d[i].m_nDataCodingScheme, c.dcs) << c.name;
            EXPECT_EQ(d[i].m_nUserDataLength, static_cast<int>(c.septetsOrOctets[i])) << c.name;
            EXPECT_EQ(d[i].m_nConcatReference, 200) << c.name;
            EXPECT_EQ(d[i].m_nConcatPart, static_cast<int>(i + 1)) << c.name;
            EXPECT_EQ(d[i].m_nConcatTotal, static_cast<int>(d.size())) << c.name;
            EXPECT_EQ(d[i].m_strSenderUTF8, "MyBank") << c.name;
            joined += d[i].m_strTextUTF8;
        }
        EXPECT_EQ(joined, c.text) << c.name;
        if (!c.firstPartText.empty()) {
            EXPECT_EQ(d[0].m_strTextUTF8, c.firstPartText) << c.name;
        }
    }
}

TEST(SimPduBuilder, ChosenPartsArriveAndTheDefaultReferenceFollowsSenderAndText) {
    TextRequest request;
    request.originator = "+4912345678";
    request.text = "one two three";
    request.concatenated = true;
    request.partSize = 5;
    request.parts = {3, 1};
    const std::vector<CSMSPDU> some = DecodeAll(request);
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].m_nConcatPart, 1);
    EXPECT_EQ(some[0].m_strTextUTF8, "one t");
    EXPECT_EQ(some[1].m_nConcatPart, 3);
    EXPECT_EQ(some[1].m_strTextUTF8, "ree");
    request.parts = {2};
    const std::vector<CSMSPDU> rest = DecodeAll(request);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].m_nConcatReference, some[0].m_nConcatReference);
    EXPECT_EQ(rest[0].m_strTextUTF8, "wo th");
    request.text = "one two thre3";
    EXPECT_NE(DecodeAll(request)[0].m_nConcatReference, some[0].m_nConcatReference);
}

TEST(SimPduBuilder, ClassAndAlphanumericSenderAreCodedAsPhonesDo) {
    TextRequest request;
    request.originator = "Bänk [1]";  // 7-bit by the default alphabet, the brackets escaped
    request.text = "Now!";
    request.messageClass = 0;  // flash
    std::vector<CSMSPDU> d = DecodeAll(request);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].m_nDataCodingScheme, 0x10);
    EXPECT_EQ(d[0].m_nMessageClass, 0);
    EXPECT_EQ(d[0].m_strSenderUTF8, "Bänk [1]");
    EXPECT_EQ(d[0].m_strTextUTF8, "Now!");
    request.ucs2 = true;
    request.messageClass = 1;
    d = DecodeAll(request);
    EXPECT_EQ(d[0].m_nDataCodingScheme, 0x19);
    EXPECT_EQ(d[0].m_nMessageClass, 1);
    // Eleven septets at most: the escaped bracket that would be the eleventh and twelfth
    // is left out.
    EXPECT_EQ(EncodeAddress("ABCDEFGHIJ["), EncodeAddress("ABCDEFGHIJ"));
}

TEST(SimPduBuilder, TextsThatCannotBeSentSoAreRefused) {
    const struct {
        std::string text;
        bool concatenated;
        int partSize;
        std::vector<int> parts;
        const char* error;
    } cases[] = {
        {std::string(71, 'x') + "Ж",
         false,
         0,
         {},
         "the text takes 72 UTF-16 units; one message "
         "holds 70"},
        {"short", true, 0, {2}, "there is no part 2 of 1"},
        {"short", true, 154, {}, "a part holds at most 153 septets"},
        {"\xC3", false, 0, {}, "the text is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        TextRequest request;
        request.originator = "+49123";
        request.text = c.text;
        request.ucs2 = !c.concatenated;
        request.concatenated = c.concatenated;
        request.partSize = c.partSize;
        request.parts = c.parts;
        std::vector<DeliverFields> out;
        std::string error;
        EXPECT_FALSE(MakeTextDelivers(request, "", kNoon, out, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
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

// The library's encoder and the simulator's, written apart, cut a text into the same parts
// and code each alike: alphabet, header, fill bits and packing.
TEST(SimTextDelivers, PartsAreThoseTheLibrarysEncoderWrites) {
    const std::string zhe = "\xD0\x96";
    const std::string grinning = "\xF0\x9F\x98\x80";
    const struct {
        const char* name;
        std::string text;
        bool ucs2;
        bool reference16;
    } cases[] = {
        {"every extension character", "\f^{}\\[~]|\xE2\x82\xAC", false, false},
        {"161 septets", std::string(161, 'x'), false, false},
        {"escape at septet 153", std::string(152, 'y') + "\xE2\x82\xAC" + std::string(10, 'z'),
         false, false},
        {"16-bit reference", std::string(400, 'e'), false, true},
        {"71 units",
         [&] {
             std::string t;
             for (int k = 0; k < 71; ++k) {
                 t += zhe;
             }
             return t;
         }(),
         true, false},
        {"surrogate pair at unit 67",
         [&] {
             std::string t;
             for (int k = 0; k < 66; ++k) {
                 t += zhe;
             }
             return t + grinning + "!!!!!";
         }(),
         true, false},
        {"UCS2 asked for", "abc", true, false},
    };
    for (const auto& c : cases) {
        SubmitOptions options;
        options.encoding = c.ucs2 ? kEncodingUCS2 : kEncodingAuto;
        options.reference16 = c.reference16;
        options.reference = 0x1234;
        atsms::SubmitMessage library;
        ASSERT_EQ(EncodeSubmitMessage("4912345678", true, c.text, options, library), kTextOK)
            << c.name;

        TextRequest request;
        request.originator = "+4912345678";
        request.text = c.text;
        request.ucs2 = c.ucs2;
        request.concatenated = library.parts.size() > 1;
        request.reference = c.reference16 ? 0x1234 : 0x34;
        request.reference16 = c.reference16;
        std::vector<DeliverFields> simulated;
        std::string error;
        ASSERT_TRUE(MakeTextDelivers(request, "", kNoon, simulated, error)) << c.name << error;

        ASSERT_EQ(simulated.size(), library.parts.size()) << c.name;
        for (std::size_t k = 0; k < simulated.size(); ++k) {
            const std::optional<SubmitMessage> part =
                ParseSubmit(library.parts[k].pdu, library.parts[k].tpduLength);
            ASSERT_TRUE(part.has_value()) << c.name << " part " << k + 1;
            EXPECT_EQ(part->dcs, simulated[k].dcs) << c.name;
            EXPECT_EQ(part->udhi, simulated[k].udhi) << c.name;
            EXPECT_EQ(part->udl, simulated[k].udl) << c.name << " part " << k + 1;
            EXPECT_EQ(part->userData, simulated[k].userData) << c.name << " part " << k + 1;
        }
    }
}

}  // namespace
}  // namespace atsms::sim
