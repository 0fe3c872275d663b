#include "pdu/SMSPDU.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <tuple>

#include "pdu/DataCoding.h"
#include "pdu/GSMAlphabet.h"

namespace atsms {
namespace {

// The receive-side fields of a record, to compare a whole decoding at once.
struct Fields {
    int messageType = -1;
    int firstOctet = -1;
    int smscLength = -1;
    int smscType = -1;
    int reference = -1;
    int addressLength = -1;
    int addressType = -1;
    int protocol = -1;
    int coding = -1;
    int validity = -1;
    int userDataLength = -1;
    int status = -1;
    std::string smsc;
    std::string number;
    std::string text;
    std::string serviceCentreTime;
    std::string dischargeTime;

    auto Tie() const {
        return std::tie(messageType, firstOctet, smscLength, smscType, reference, addressLength,
                        addressType, protocol, coding, validity, userDataLength, status, smsc,
                        number, text, serviceCentreTime, dischargeTime);
    }
    bool operator==(const Fields& other) const { return Tie() == other.Tie(); }
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << "{type " << f.messageType << ", first " << f.firstOctet << ", smsc "
               << f.smscLength << '/' << f.smscType << " \"" << f.smsc << "\", ref " << f.reference
               << ", address " << f.addressLength << '/' << f.addressType << " \"" << f.number
               << "\", pid " << f.protocol << ", dcs " << f.coding << ", vp " << f.validity
               << ", udl " << f.userDataLength << " \"" << f.text << "\", scts \""
               << f.serviceCentreTime << "\", dt \"" << f.dischargeTime << "\", status " << f.status
               << '}';
}

Fields FieldsOf(const CSMSPDU& pdu) {
    Fields f;
    f.messageType = pdu.m_nMessageType;
    f.firstOctet = pdu.m_nFirstOctet;
    f.smscLength = pdu.m_nSMSCAddressLength;
    f.smscType = pdu.m_nSMSCAddressType;
    f.reference = pdu.m_nMessageReference;
    f.addressLength = pdu.m_nAddressLength;
    f.addressType = pdu.m_nAddressType;
    f.protocol = pdu.m_nProtocolIdentifier;
    f.coding = pdu.m_nDataCodingScheme;
    f.validity = pdu.m_nValidityPeriod;
    f.userDataLength = pdu.m_nUserDataLength;
    f.status = pdu.m_nStatus;
    f.smsc = pdu.m_strSMSCAddress;
    f.number = pdu.m_strPhoneNumber;
    f.text = pdu.GetText();
    f.serviceCentreTime = pdu.GetServiceCentreTimestamp();
    f.dischargeTime = pdu.GetDischargeTime();
    return f;
}

// The fields that tell what the plain fields cannot: full texts, coding and parts.
struct MoreFields {
    std::string textUTF8;
    std::string senderUTF8;
    std::string userDataHex;
    int alphabet = -1;
    int messageClass = -1;
    int reference = -1;
    int part = -1;
    int total = -1;

    auto Tie() const {
        return std::tie(textUTF8, senderUTF8, userDataHex, alphabet, messageClass, reference, part,
                        total);
    }
    bool operator==(const MoreFields& other) const { return Tie() == other.Tie(); }
};

std::ostream& operator<<(std::ostream& out, const MoreFields& f) {
    return out << "{utf8 \"" << f.textUTF8 << "\", sender \"" << f.senderUTF8 << "\", data \""
               << f.userDataHex << "\", alphabet " << f.alphabet << ", class " << f.messageClass
               << ", concat " << f.reference << ' ' << f.part << '/' << f.total << '}';
}

MoreFields MoreFieldsOf(const CSMSPDU& pdu) {
    MoreFields f;
    f.textUTF8 = pdu.GetTextUTF8();
    f.senderUTF8 = pdu.GetSenderUTF8();
    f.userDataHex = pdu.GetUserDataHex();
    f.alphabet = pdu.m_nAlphabet;
    f.messageClass = pdu.m_nMessageClass;
    f.reference = pdu.m_nConcatReference;
    f.part = pdu.m_nConcatPart;
    f.total = pdu.m_nConcatTotal;
    return f;
}

Fields Decoded(const std::string& text, int* result = nullptr) {
    CSMSPDU pdu;
    pdu.m_strPDU = text;
    const int first = pdu.Decode();
    if (result != nullptr) {
        *result = first;
    }
    return FieldsOf(pdu);
}

const char kAnswerEnd[] = "\r\n\r\nOK\r\n";

const char kDeliver[] =
    "00040A919421436587000052803121543080"
    "05E8329BFD06";
const char kDeliverWithCentre[] =
    "069121436587F9040A919421436587000052803121543080"
    "05E8329BFD06";
const char kStatusReport[] =
    "00062A0A9194214365875280312154308052803121644080"
    "46";
const char kSubmit[] = "0011050A8110325476980000AA04D4F29C0E";

Fields DeliverFields() {
    Fields f;
    f.messageType = 0;
    f.firstOctet = 4;
    f.smscLength = 0;
    f.addressLength = 10;
    f.addressType = 145;
    f.number = "+4912345678";
    f.protocol = 0;
    f.coding = 0;
    f.serviceCentreTime = "2025-08-13 12:45:03";
    f.userDataLength = 5;
    f.text = "hello";
    return f;
}

// An SMS-DELIVER whose PDU ends behind its address, with protocol the identifier as read from
// what was left of it.
void ClearAfterAddress(Fields& f, int protocol) {
    f.protocol = protocol;
    f.coding = -1;
    f.serviceCentreTime = "";
    f.userDataLength = -1;
    f.text = "";
}

Fields DeliverWithCentreFields() {
    Fields f = DeliverFields();
    f.smscLength = 6;
    f.smscType = 145;
    f.smsc = "+123456789";
    return f;
}

Fields StatusReportFields() {
    Fields f;
    f.messageType = 2;
    f.firstOctet = 6;
    f.smscLength = 0;
    f.reference = 42;
    f.addressLength = 10;
    f.addressType = 145;
    f.number = "+4912345678";
    f.serviceCentreTime = "2025-08-13 12:45:03";
    f.dischargeTime = "2025-08-13 12:46:04";
    f.status = 70;
    return f;
}

Fields SubmitFields() {
    Fields f;
    f.messageType = 1;
    f.firstOctet = 0x11;
    f.smscLength = 0;
    f.reference = 5;
    f.addressLength = 10;
    f.addressType = 129;
    f.number = "0123456789";
    f.protocol = 0;
    f.coding = 0;
    f.validity = 170;
    f.userDataLength = 4;
    f.text = "Test";
    return f;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string AlphabetText(std::mt19937& random, int length) {
    std::string text;
    std::uniform_int_distribution<int> code(0, 127);
    for (int i = 0; i < length; ++i) {
        text += static_cast<char>(GSMAlphabet[code(random)]);
    }
    return text;
}

TEST(SMSPDUTest, StartsWithTheDefaults) {
    CSMSPDU pdu;
    EXPECT_TRUE(pdu.m_bStatusReportRequest);
    EXPECT_FALSE(pdu.m_bInternational);
    EXPECT_EQ(pdu.m_strPDU, "");
    EXPECT_EQ(FieldsOf(pdu), Fields());
    EXPECT_EQ(MoreFieldsOf(pdu), MoreFields());

    pdu.m_bStatusReportRequest = false;
    pdu.m_bInternational = true;
    pdu.m_strPDU = kDeliver;
    pdu.Decode();
    pdu.Init();
    EXPECT_TRUE(pdu.m_bStatusReportRequest);
    EXPECT_FALSE(pdu.m_bInternational);
    EXPECT_EQ(pdu.m_strPDU, "");
    EXPECT_EQ(FieldsOf(pdu), Fields());
    EXPECT_EQ(MoreFieldsOf(pdu), MoreFields());
}

struct SubmitCase {
    const char* number;
    bool international;
    const char* text;
    bool statusReport;
    const char* pdu;
    int length;
};

TEST(SMSPDUTest, EncodesSubmitPDUs) {
    const SubmitCase cases[] = {
        {"4912345678", true, "hello", false,
         "0011000A919421436587"
         "0000FF"
         "05E8329BFD06",
         18},
        {"491234567", true, "hello", true,
         "00310009919421436"
         "5F7"
         "0000FF"
         "05E8329BFD06",
         18},
        {"0123456789", false, "Test", false,
         "0011000A811032547698"
         "0000FF"
         "04D4F29C0E",
         17},
        {"0123456789", false, "", false,
         "0011000A811032547698"
         "0000FF"
         "00",
         13},
        // White space around the number counts neither in the length nor in the digits.
        {" \t4912345678\r\n", true, "hello", false,
         "0011000A919421436587"
         "0000FF"
         "05E8329BFD06",
         18},
        {"", false, "", true,
         "0031000081"
         "0000FF"
         "00",
         8},
    };
    for (const SubmitCase& c : cases) {
        CSMSPDU pdu;
        pdu.m_strPhoneNumber = c.number;
        pdu.m_bInternational = c.international;
        pdu.m_strText = c.text;
        pdu.m_bStatusReportRequest = c.statusReport;
        EXPECT_EQ(pdu.EncodeSubmit(), c.length) << c.number << " / " << c.text;
        EXPECT_EQ(pdu.GetPDU(), c.pdu) << c.number << " / " << c.text;
    }
}

TEST(SMSPDUTest, EncodesAFullLengthText) {
    CSMSPDU pdu;
    pdu.m_strPhoneNumber = "0123456789";
    pdu.m_strText = std::string(160, 'x');
    pdu.m_bStatusReportRequest = false;
    EXPECT_EQ(pdu.EncodeSubmit(), 153);
    const std::string prefix =
        "0011000A811032547698"
        "0000FF"
        "A0";
    ASSERT_EQ(pdu.m_strPDU.size(), prefix.size() + 2 * 140);
    EXPECT_EQ(pdu.m_strPDU.substr(0, prefix.size()), prefix);
}

TEST(SMSPDUTest, LongFieldsGetLongerLengths) {
    CSMSPDU pdu;
    pdu.m_strPhoneNumber = "0123456789";
    pdu.m_strText = std::string(300, 'x');
    EXPECT_EQ(pdu.EncodeSubmit(), 8 + 5 + 263);
    EXPECT_EQ(pdu.m_strPDU.substr(26, 3), "12C");
}

TEST(SMSPDUTest, AFreshRecordAsksForAStatusReport) {
    CSMSPDU pdu;
    pdu.m_strPhoneNumber = "0123456789";
    pdu.EncodeSubmit();
    EXPECT_EQ(pdu.m_strPDU.substr(0, 4), "0031");
}

TEST(SMSPDUTest, EncodingAgainRebuildsThePDUAndChangesNothingElse) {
    CSMSPDU pdu;
    pdu.m_strPhoneNumber = " 4912345678 ";
    pdu.m_bInternational = true;
    pdu.m_strText = "hello";
    pdu.m_strPDU = "something else";
    EXPECT_EQ(pdu.EncodeSubmit(), 18);
    const std::string first = pdu.m_strPDU;
    EXPECT_EQ(pdu.EncodeSubmit(), 18);
    EXPECT_EQ(pdu.m_strPDU, first);
    EXPECT_EQ(pdu.m_strPhoneNumber, " 4912345678 ");
    EXPECT_EQ(pdu.m_strText, "hello");
    EXPECT_EQ(FieldsOf(pdu), [] {
        Fields f;
        f.number = " 4912345678 ";
        f.text = "hello";
        return f;
    }());
}

struct DecodeCase {
    const char* name;
    std::string pdu;
    Fields expected;
};

Fields With(Fields f, void (*change)(Fields&)) {
    change(f);
    return f;
}

TEST(SMSPDUTest, DecodesKnownPDUs) {
    const DecodeCase cases[] = {
        {"deliver", std::string(kDeliver) + kAnswerEnd, DeliverFields()},
        {"deliver, no answer end", kDeliver, DeliverFields()},
        {"deliver with service centre", std::string(kDeliverWithCentre) + kAnswerEnd,
         DeliverWithCentreFields()},
        {"status report", kStatusReport, StatusReportFields()},
        {"status report, answer end", std::string(kStatusReport) + kAnswerEnd,
         StatusReportFields()},
        {"stored submit", std::string(kSubmit) + kAnswerEnd, SubmitFields()},
        {"nine-digit address",
         "00040991"
         "94214365F7"
         "000052803121543080"
         "05E8329BFD06",
         With(DeliverFields(),
              [](Fields& f) {
                  f.addressLength = 9;
                  f.number = "+491234567";
              })},
        {"reserved message type",
         "00032A0A9194214365875280312154308052803121644080"
         "46",
         With(StatusReportFields(), [](Fields& f) { f.firstOctet = 3; })},
        {"year 99",
         "00040A919421436587000099803121543080"
         "05E8329BFD06",
         With(DeliverFields(), [](Fields& f) { f.serviceCentreTime = "2099-08-13 12:45:03"; })},
        {"ends after the first octet", "0004",
         [] {
             Fields f;
             f.messageType = 0;
             f.firstOctet = 4;
             f.smscLength = 0;
             f.addressLength = 0;
             return f;
         }()},
        {"empty", "",
         [] {
             Fields f;
             f.messageType = 2;  // the unreadable first octet has all bits set
             f.addressLength = 0;
             return f;
         }()},
        {"lower case", Lower(std::string(kDeliverWithCentre) + kAnswerEnd),
         DeliverWithCentreFields()},
        {"lower case submit", Lower(kSubmit), SubmitFields()},
        {"national sender",
         "00040A811032547698000052803121543080"
         "05E8329BFD06",
         With(DeliverFields(),
              [](Fields& f) {
                  f.addressType = 129;
                  f.number = "0123456789";
              })},
    };
    for (const DecodeCase& c : cases) {
        int result = 0;
        EXPECT_EQ(Decoded(c.pdu, &result), c.expected) << c.name;
        EXPECT_EQ(result, c.expected.firstOctet) << c.name;
    }
}

// TP-VPF (bits 3 and 4 of the first octet) says how long the validity period of a stored
// SMS-SUBMIT is; the text behind it comes out whole whatever it says.
TEST(SMSPDUTest, SkipsTheValidityPeriodThatTheFirstOctetAnnounces) {
    const struct {
        const char* name;
        const char* pdu;
        int firstOctet;
        int validity;
    } cases[] = {
        {"none",
         "0001050A8110325476980000"
         "04D4F29C0E",
         0x01, -1},
        {"relative", "0011050A8110325476980000AA04D4F29C0E", 0x11, 170},
        {"enhanced",
         "0009050A811032547698000001A00000000000"
         "04D4F29C0E",
         0x09, -1},
        {"absolute",
         "0019050A811032547698000052803121543080"
         "04D4F29C0E",
         0x19, -1},
        {"absolute, status report asked",
         "0039050A811032547698000052803121543080"
         "04D4F29C0E",
         0x39, -1},
    };
    for (const auto& c : cases) {
        Fields expected = SubmitFields();
        expected.firstOctet = c.firstOctet;
        expected.validity = c.validity;
        EXPECT_EQ(Decoded(std::string(c.pdu) + kAnswerEnd), expected) << c.name;
    }
}

// A plain 7-bit message fills the Unicode, data and concatenation fields with no more than
// the narrow fields say.
TEST(SMSPDUTest, PlainMessagesGivePlainUnicodeDataAndConcatFields) {
    const struct {
        const char* name;
        std::string pdu;
        Fields fields;
        MoreFields more;
    } cases[] = {
        {"deliver",
         std::string(kDeliver) + kAnswerEnd,
         DeliverFields(),
         {"hello", "+4912345678", "", kAlphabetGSM7}},
        {"deliver with service centre",
         kDeliverWithCentre,
         DeliverWithCentreFields(),
         {"hello", "+4912345678", "", kAlphabetGSM7}},
        {"stored submit",
         std::string(kSubmit) + kAnswerEnd,
         SubmitFields(),
         {"Test", "0123456789", "", kAlphabetGSM7}},
        {"status report", kStatusReport, StatusReportFields(), {"", "+4912345678", "", -1}},
    };
    for (const auto& c : cases) {
        CSMSPDU pdu;
        pdu.m_strPDU = c.pdu;
        pdu.Decode();
        EXPECT_EQ(FieldsOf(pdu), c.fields) << c.name;
        EXPECT_EQ(MoreFieldsOf(pdu), c.more) << c.name;
    }
}

// Messages as phones and services send them, each built by the 3GPP rules: SMSC part 00, the
// sender +4912345678 (0A 91 9421436587) unless said otherwise, PID 00, the time stamp
// 2025-08-13 12:45:03; the first octet 04, or 44 with a user-data header.
struct RealCase {
    const char* name;
    const char* pdu;
    std::string number;
    std::string text;
    int scheme;
    int userDataLength;
    MoreFields more;
};

const std::string kSender = "+4912345678";

const RealCase kRealCases[] = {
    {"UCS2: Latin, Cyrillic and an emoji as a surrogate pair",
     "00040A9194214365870008528031215430802000470072"
     "00FC00DF0065002C0020041F044004380432043504420020D83DDE00",
     kSender,
     "Gr\xFC\xDF"
     "e, ?????? ?",
     0x08,
     32,
     {u8"Gr\u00FC\u00DFe, \u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600", kSender, "",
      kAlphabetUCS2}},
    {"8-bit data",
     "00040A9194214365870004528031215430800500017F80FF",
     kSender,
     std::string("\x00\x01\x7F\x80\xFF", 5),
     0x04,
     5,
     {"", kSender, "00017F80FF", kAlphabet8Bit}},
    {"part 1 of 3, 7-bit, 1 fill bit behind the header",
     "00440A919421436587000052803121543080"
     "1A0500032A0301986FF719D42ECFE7E173790E1ABFDB6510",
     kSender,
     "Long messages come ",
     0x00,
     26,
     {"Long messages come ", kSender, "", kAlphabetGSM7, -1, 42, 1, 3}},
    {"part 2 of 3",
     "00440A919421436587000052803121543080"
     "1F0500032A0302D26E103C2CA7CF417474980EA2A3CB2038FAED2E8300",
     kSender,
     "in parts that the phone ",
     0x00,
     31,
     {"in parts that the phone ", kSender, "", kAlphabetGSM7, -1, 42, 2, 3}},
    {"part 3 of 3",
     "00440A919421436587000052803121543080"
     "130500032A0303D4EFB47B0E0A9FC369B70B",
     kSender,
     "joins again.",
     0x00,
     19,
     {"joins again.", kSender, "", kAlphabetGSM7, -1, 42, 3, 3}},
    {"part 1 of 2, UCS2, 16-bit reference",
     "00440A919421436587000852803121543080"
     "23060804123402010427043004410442044C0020043F0435044004320430044F002C0020",
     kSender,
     "????? ??????, ",
     0x08,
     35,
     {u8"\u0427\u0430\u0441\u0442\u044C \u043F\u0435\u0440\u0432\u0430\u044F, ", kSender, "",
      kAlphabetUCS2, -1, 0x1234, 1, 2}},
    {"part 2 of 2",
     "00440A919421436587000852803121543080"
     "21060804123402020447043004410442044C002004320442043E04400430044F002E",
     kSender,
     "????? ??????.",
     0x08,
     33,
     {u8"\u0447\u0430\u0441\u0442\u044C \u0432\u0442\u043E\u0440\u0430\u044F.", kSender, "",
      kAlphabetUCS2, -1, 0x1234, 2, 2}},
    {"alphanumeric sender: 11 semi-octets, type D0",
     "00040BD0CDBC30EC5E03000052803121543080"
     "11D9775D0E1ABFC965507A0E8AC96634",
     "MyBank",
     "Your code is 1234",
     0x00,
     17,
     {"Your code is 1234", "MyBank", "", kAlphabetGSM7}},
    {"every character of the extension table",
     "00040A919421436587000052803121543080"
     "141BC586B2416D529BD786B7E96D7C1BE0A60C",
     kSender,
     "*\r*?*(*)*/*<*=*>*@*e",
     0x00,
     20,
     {u8"\f^{}\\[~]|\u20AC", kSender, "", kAlphabetGSM7}},
    {"Greek capitals, line feed and inverted exclamation mark",
     "00040A919421436587000052803121543080"
     "0C10C98452B15C30198D0208",
     kSender,
     "??????????\r@",
     0x00,
     12,
     {u8"\u0394\u03A6\u0393\u039B\u03A9\u03A0\u03A8\u03A3\u0398\u039E\n\u00A1", kSender, "",
      kAlphabetGSM7}},
    {"flash message, general group",
     "00040A919421436587001052803121543080054176594E07",
     kSender,
     "Alert",
     0x10,
     5,
     {"Alert", kSender, "", kAlphabetGSM7, 0}},
    {"flash message, data coding group",
     "00040A91942143658700F052803121543080054176594E07",
     kSender,
     "Alert",
     0xF0,
     5,
     {"Alert", kSender, "", kAlphabetGSM7, 0}},
    {"compressed",
     "00040A919421436587002052803121543080040A1B2C3D",
     kSender,
     "",
     0x20,
     4,
     {"", kSender, "0A1B2C3D", kAlphabetOther}},
    {"message waiting, discard, 7-bit",
     "00040A91942143658700C8528031215430800F3190BB7C07D9DFE971B91D4EB301",
     kSender,
     "1 new voicemail",
     0xC8,
     15,
     {"1 new voicemail", kSender, "", kAlphabetGSM7}},
    {"message waiting, store, 7-bit",
     "00040A91942143658700D1528031215430800F3190BB7C07D9DFE971B91D4EB301",
     kSender,
     "1 new voicemail",
     0xD1,
     15,
     {"1 new voicemail", kSender, "", kAlphabetGSM7}},
    {"message waiting, store, UCS2",
     "00040A91942143658700E0528031215430801E041D043E0432043E043500200441043E043E04310449043504"
     "3D04380435",
     kSender,
     "????? ?????????",
     0xE0,
     30,
     {u8"\u041D\u043E\u0432\u043E\u0435 \u0441\u043E\u043E\u0431\u0449\u0435\u043D\u0438\u0435",
      kSender, "", kAlphabetUCS2}},
    {"stored submit in UCS2",
     "0011050A8110325476980008AA04041F0440",
     "0123456789",
     "??",
     0x08,
     4,
     {u8"\u041F\u0440", "0123456789", "", kAlphabetUCS2}},
    {"stored submit with a header",
     "0051050A8110325476980004AA080500030A0202CAFE",
     "0123456789",
     "\xCA\xFE",
     0x04,
     8,
     {"", "0123456789", "CAFE", kAlphabet8Bit, -1, 10, 2, 2}},
};

TEST(SMSPDUTest, DecodesWhatRealPhonesSend) {
    for (const RealCase& c : kRealCases) {
        CSMSPDU pdu;
        pdu.m_strPDU = std::string(c.pdu) + kAnswerEnd;
        pdu.Decode();
        EXPECT_EQ(pdu.m_strPhoneNumber, c.number) << c.name;
        EXPECT_EQ(pdu.m_strText, c.text) << c.name;
        EXPECT_EQ(pdu.m_nDataCodingScheme, c.scheme) << c.name;
        EXPECT_EQ(pdu.m_nUserDataLength, c.userDataLength) << c.name;
        EXPECT_EQ(pdu.m_strServiceCentreTimestamp.empty(), pdu.m_nMessageType != 0) << c.name;
        EXPECT_EQ(MoreFieldsOf(pdu), c.more) << c.name;
        EXPECT_EQ(pdu.m_strPDU.substr(pdu.m_strPDU.size() - 8), kAnswerEnd) << c.name;
    }
}

TEST(SMSPDUTest, PartsJoinToTheWholeText) {
    std::string joined;
    for (const int i : {2, 3, 4}) {
        CSMSPDU pdu;
        pdu.m_strPDU = kRealCases[i].pdu;
        pdu.Decode();
        joined += pdu.m_strTextUTF8;
    }
    EXPECT_EQ(joined, "Long messages come in parts that the phone joins again.");
}

TEST(SMSPDUTest, DecodesAnAlphanumericAddressFieldOnItsOwn) {
    CSMSPDU pdu;
    EXPECT_EQ(pdu.DecodeAddress("0BD0CDBC30EC5E030000"), 16);
    EXPECT_EQ(pdu.m_nAddressLength, 11);
    EXPECT_EQ(pdu.m_nAddressType, 0xD0);
    EXPECT_EQ(pdu.m_strPhoneNumber, "MyBank");
    EXPECT_EQ(pdu.m_strSenderUTF8, "MyBank");
    // A numeric address gives its number in both.
    EXPECT_EQ(pdu.DecodeAddress("0A9194214365870000"), 14);
    EXPECT_EQ(pdu.m_strPhoneNumber, "+4912345678");
    EXPECT_EQ(pdu.m_strSenderUTF8, "+4912345678");
}

TEST(SMSPDUTest, TellsWhatTheUserDataLengthCounts) {
    const struct {
        const char* pdu;
        bool septets;
        int octets;
    } cases[] = {
        {kDeliver, true, 5},
        {kRealCases[2].pdu, true, 23},  // 26 septets, header included
        {kRealCases[0].pdu, false, 32},
        {kRealCases[1].pdu, false, 5},
        {kStatusReport, false, -1},
    };
    for (const auto& c : cases) {
        CSMSPDU pdu;
        pdu.m_strPDU = c.pdu;
        pdu.Decode();
        EXPECT_EQ(pdu.IsUserDataLengthInSeptets(), c.septets) << c.pdu;
        EXPECT_EQ(pdu.GetUserDataOctets(), c.octets) << c.pdu;
    }
}

TEST(SMSPDUTest, UnicodeDataAndConcatFieldsAreResetByEachDecode) {
    CSMSPDU pdu;
    pdu.m_strPDU = std::string(kRealCases[5].pdu) + kDeliver;  // a UCS2 part, then a plain one
    pdu.Decode();
    ASSERT_EQ(pdu.m_nConcatPart, 1);
    pdu.m_strPDU = kRealCases[1].pdu;
    pdu.Decode();
    EXPECT_EQ(MoreFieldsOf(pdu), (MoreFields{"", kSender, "00017F80FF", kAlphabet8Bit}));
    pdu.m_strPDU = kDeliver;
    pdu.Decode();
    EXPECT_EQ(MoreFieldsOf(pdu), (MoreFields{"hello", kSender, "", kAlphabetGSM7}));
}

TEST(SMSPDUTest, ReadsTheStatusOctetAsHexadecimal) {
    const struct {
        const char* octet;
        int status;
    } cases[] = {{"00", 0},  {"01", 1},   {"02", 2}, {"20", 32}, {"49", 73},
                 {"46", 70}, {"ff", 255}, {"", -1},  {"ZZ", -1}, {"\r\n", -1}};
    const std::string front = "00062A0A9194214365875280312154308052803121644080";
    for (const auto& c : cases) {
        EXPECT_EQ(Decoded(front + c.octet + kAnswerEnd).status, c.status) << c.octet;
    }
}

TEST(SMSPDUTest, TellsTheMessageTypeFromTheLowestTwoBits) {
    const struct {
        int firstOctet;
        int type;
    } cases[] = {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 2}, {0x04, 0}, {0x11, 1},
                 {0x31, 1}, {0x06, 2}, {0x24, 0}, {0xFF, 2}, {-1, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetMessageType(c.firstOctet), c.type) << c.firstOctet;
    }
}

TEST(SMSPDUTest, DecodesAnAddressFieldOnItsOwn) {
    const struct {
        const char* rest;
        int span;
        int length;
        int type;
        const char* number;
    } cases[] = {
        {"0A9194214365870000", 14, 10, 145, "+4912345678"},
        {"099194214365F70000", 14, 9, 145, "+491234567"},
        {"0A811032547698", 14, 10, 129, "0123456789"},
        {"0A91", 14, 10, 145, "+"},
        {"", 4, 0, -1, ""},
        {"ZZ91", 4, 0, 145, "+"},
        {"FF81", 260, 255, 129, ""},
    };
    for (const auto& c : cases) {
        CSMSPDU pdu;
        pdu.m_strPhoneNumber = "old";
        pdu.m_nAddressType = 7;
        EXPECT_EQ(pdu.DecodeAddress(c.rest), c.span) << c.rest;
        EXPECT_EQ(pdu.m_nAddressLength, c.length) << c.rest;
        EXPECT_EQ(pdu.m_nAddressType, c.type) << c.rest;
        EXPECT_EQ(pdu.m_strPhoneNumber, c.number) << c.rest;
    }
}

TEST(SMSPDUTest, ASecondDecodeReadsWhatTheFirstLeft) {
    CSMSPDU pdu;
    pdu.m_strPDU = std::string(kStatusReport) + kStatusReport;
    pdu.Decode();
    EXPECT_EQ(pdu.m_strPDU, kStatusReport);
    pdu.Decode();
    EXPECT_EQ(FieldsOf(pdu), StatusReportFields());
    EXPECT_EQ(pdu.m_strPDU, "");
}

TEST(SMSPDUTest, DecodesWhatItEncoded) {
    std::mt19937 random(3);
    for (int length = 0; length <= 160; ++length) {
        CSMSPDU sent;
        sent.m_strPhoneNumber = length % 2 ? "4912345678" : "491234567";
        sent.m_bInternational = length % 3 != 0;
        sent.m_bStatusReportRequest = length % 5 != 0;
        sent.m_strText = AlphabetText(random, length);
        const int tpduLength = sent.EncodeSubmit();
        ASSERT_EQ(sent.m_strPDU.size(), 2 + 2 * static_cast<size_t>(tpduLength));

        CSMSPDU read;
        read.m_strPDU = sent.m_strPDU + kAnswerEnd;
        read.Decode();
        Fields expected;
        expected.messageType = 1;
        expected.firstOctet = sent.m_bStatusReportRequest ? 0x31 : 0x11;
        expected.smscLength = 0;
        expected.reference = 0;
        expected.addressLength = static_cast<int>(sent.m_strPhoneNumber.size());
        expected.addressType = sent.m_bInternational ? 145 : 129;
        expected.number = (sent.m_bInternational ? "+" : "") + sent.m_strPhoneNumber;
        expected.protocol = 0;
        expected.coding = 0;
        expected.validity = 255;
        expected.userDataLength = length;
        expected.text = sent.m_strText;
        ASSERT_EQ(FieldsOf(read), expected) << "length " << length;
    }
}

// An octet is either all there or not at all when a PDU is cut between two octets, so each
// field is either what the whole PDU gives or unread.
void ExpectPartOf(const Fields& part, const Fields& whole, const std::string& where) {
    const auto intField = [&](int got, int full, const char* name) {
        EXPECT_TRUE(got == full || got == -1) << name << " " << got << " at " << where;
    };
    const auto prefix = [&](const std::string& got, const std::string& full, const char* name) {
        EXPECT_EQ(full.compare(0, got.size(), got), 0) << name << " \"" << got << "\" at " << where;
    };
    const auto stamp = [&](const std::string& got, const std::string& full, const char* name) {
        EXPECT_TRUE(got.empty() || got == full) << name << " \"" << got << "\" at " << where;
    };
    if (part.firstOctet == -1) {
        EXPECT_EQ(part.messageType, 2) << where;
    } else {
        EXPECT_EQ(part.messageType, whole.messageType) << where;
    }
    intField(part.firstOctet, whole.firstOctet, "first octet");
    intField(part.smscLength, whole.smscLength, "smsc length");
    intField(part.smscType, whole.smscType, "smsc type");
    intField(part.reference, whole.reference, "reference");
    EXPECT_TRUE(part.addressLength == whole.addressLength || part.addressLength <= 0) << where;
    intField(part.addressType, whole.addressType, "address type");
    intField(part.protocol, whole.protocol, "protocol");
    intField(part.coding, whole.coding, "coding");
    intField(part.validity, whole.validity, "validity");
    intField(part.userDataLength, whole.userDataLength, "user data length");
    intField(part.status, whole.status, "status");
    prefix(part.smsc, whole.smsc, "smsc");
    prefix(part.number, whole.number, "number");
    prefix(part.text, whole.text, "text");
    stamp(part.serviceCentreTime, whole.serviceCentreTime, "service centre time");
    stamp(part.dischargeTime, whole.dischargeTime, "discharge time");
}

TEST(SMSPDUTest, DecodesTruncatedPDUsAtEveryLength) {
    const struct {
        const char* pdu;
        Fields whole;
    } cases[] = {
        {kDeliver, DeliverFields()},
        {kDeliverWithCentre, DeliverWithCentreFields()},
        {kStatusReport, StatusReportFields()},
        {kSubmit, SubmitFields()},
    };
    for (const auto& c : cases) {
        const std::string whole = c.pdu;
        for (size_t length = 0; length <= whole.size(); ++length) {
            const Fields part = Decoded(whole.substr(0, length));
            const std::string where = whole.substr(0, length);
            EXPECT_GE(part.messageType, 0) << where;
            EXPECT_LE(part.messageType, 2) << where;
            if (length % 2 == 0) {
                ExpectPartOf(part, c.whole, where);
            }
        }
        EXPECT_EQ(Decoded(whole), c.whole);
    }
}

TEST(SMSPDUTest, DecodesOddAndBrokenHexadecimal) {
    const DecodeCase cases[] = {
        // The last piece of user data is a single digit: it reads as the octet 00 to 0F.
        {"odd length",
         "00040A919421436587000052803121543080"
         "05E8329BFD0",
         With(DeliverFields(), [](Fields& f) { f.text = "hell\xE5"; })},
        // Nothing behind the run of hexadecimal digits at the start is decoded: a character
        // that is no digit ends the PDU, and every later field stays unread.
        {"unreadable protocol identifier",
         "00040A9194214365870Z0052803121543080"
         "05E8329BFD06",
         With(DeliverFields(), [](Fields& f) { ClearAfterAddress(f, 0); })},
        {"protocol identifier without digits",
         "00040A91942143658"
         "7ZZ0052803121543080"
         "05E8329BFD06",
         With(DeliverFields(), [](Fields& f) { ClearAfterAddress(f, -1); })},
        {"blank before a digit",
         "00 40A919421436587000052803121543080"
         "05E8329BFD06",
         With(DeliverFields(),
              [](Fields& f) {
                  ClearAfterAddress(f, -1);
                  f.firstOctet = -1;
                  f.messageType = 2;
                  f.addressLength = 0;
                  f.addressType = -1;
                  f.number = "";
              })},
        {"unreadable first octet",
         "00ZZ2A0A9194214365875280312154308052803121644080"
         "46",
         With(StatusReportFields(),
              [](Fields& f) {
                  f.firstOctet = -1;
                  f.reference = -1;
                  f.addressLength = 0;
                  f.addressType = -1;
                  f.number = "";
                  f.serviceCentreTime = "";
                  f.dischargeTime = "";
                  f.status = -1;
              })},
        {"unreadable user data length",
         "00040A919421436587000052803121543080"
         "ZZE8329BFD06",
         With(DeliverFields(),
              [](Fields& f) {
                  f.userDataLength = -1;
                  f.text = "";
              })},
        {"unreadable status",
         "00062A0A9194214365875280312154308052803121644080"
         "G6",
         With(StatusReportFields(), [](Fields& f) { f.status = -1; })},
        {"short time stamp", "00062A0A9194214365875280312154",
         With(StatusReportFields(),
              [](Fields& f) {
                  f.serviceCentreTime = "";
                  f.dischargeTime = "";
                  f.status = -1;
              })},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(Decoded(c.pdu), c.expected) << c.name;
    }
}

TEST(SMSPDUTest, SurvivesHugeLengthFields) {
    // A service-centre part of 255 octets swallows the whole rest.
    Fields f = Decoded(std::string("FF91") + kDeliver + kAnswerEnd);
    EXPECT_EQ(f.smscLength, 255);
    EXPECT_EQ(f.smscType, 145);
    EXPECT_EQ(f.firstOctet, -1);
    EXPECT_EQ(f.messageType, 2);
    EXPECT_EQ(f.addressLength, 0);
    EXPECT_EQ(f.status, -1);

    // An address of 255 digits does the same behind the first octet.
    f = Decoded("0004FF91942143658700005280312154308005E8329BFD06");
    EXPECT_EQ(f.addressLength, 255);
    EXPECT_EQ(f.addressType, 145);
    EXPECT_EQ(f.protocol, -1);
    EXPECT_EQ(f.userDataLength, -1);
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(f.serviceCentreTime, "");

    // A user-data length beyond the data unpacks only what is there; the answer end behind the
    // PDU is not taken for septets.
    f = Decoded(std::string("00040A919421436587000052803121543080"
                            "FFE8329BFD06") +
                kAnswerEnd);
    EXPECT_EQ(f.userDataLength, 255);
    EXPECT_EQ(f.text, "hello");
}

TEST(SMSPDUTest, SurvivesArbitraryText) {
    const std::string characters = "0123456789ABCDEFabcdef \r\nOKZ+-\xFF";
    std::mt19937 random(11);
    std::uniform_int_distribution<size_t> pick(0, characters.size() - 1);
    std::uniform_int_distribution<int> length(0, 400);
    const char* fronts[] = {"", "00", "0004", "0006", "0011", "069121436587F904"};
    for (int round = 0; round < 3000; ++round) {
        std::string text = fronts[round % 6];
        for (int n = length(random); n > 0; --n) {
            text += characters[pick(random)];
        }
        const Fields f = Decoded(text);
        ASSERT_GE(f.messageType, 0) << text;
        ASSERT_LE(f.messageType, 2) << text;
        for (const int value : {f.firstOctet, f.smscLength, f.smscType, f.reference, f.addressType,
                                f.protocol, f.coding, f.validity, f.userDataLength, f.status}) {
            ASSERT_GE(value, -1) << text;
            ASSERT_LE(value, 255) << text;
        }
        ASSERT_GE(f.addressLength, 0) << text;
        ASSERT_LE(f.addressLength, 255) << text;
        ASSERT_LE(f.text.size(), static_cast<size_t>(std::max(f.userDataLength, 0))) << text;
        ASSERT_TRUE(f.serviceCentreTime.empty() || f.serviceCentreTime.size() == 19) << text;
        ASSERT_TRUE(f.dischargeTime.empty() || f.dischargeTime.size() == 19) << text;
    }
}

}  // namespace
}  // namespace atsms
