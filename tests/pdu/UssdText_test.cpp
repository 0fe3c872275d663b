// USSD strings as real modems give them, through the decoder; the coding groups; codes and
// replies into the command's string.
#include "pdu/UssdText.h"

#include <gtest/gtest.h>

#include <string>

namespace atsms {
namespace {

struct Answer {
    const char* name;
    std::string str;
    int dcs;
    int charset;
    const char* text;
    const char* language;
};

// The packed strings were packed by a packer of the test's own (not the codec's).
const Answer kAnswers[] = {
    {"Huawei packed, DCS 15", "D9775D0E1287D961F7B80C4ACF4135170C062A56A5", 15, kCharsetGSM,
     "Your balance is 5.00 EUR", ""},
    {"packed, lower case, no DCS", "d9775d0e1287d961f7b80c4acf4135170c062a56a5", -1, kCharsetIRA,
     "Your balance is 5.00 EUR", ""},
    {"packed menu with line feeds, CR padding", "CDB2BBAE8881846176D83D2E2B6420EA1B0EAAC31B", 15,
     kCharsetGSM, "Menu\n1 Balance\n2 Top up", ""},
    {"packed euro from the extension table", "D2F29CAE03C560A0A6705306", 15, kCharsetGSM,
     u8"Rest: 10 MB\u20AC", ""},
    {"packed, CR filling the last octet", "C2303BEC1E971B", 15, kCharsetGSM, "Balance", ""},
    {"packed, eight septets, last one kept", "3110F50D07D5E1", 15, kCharsetGSM, "1 Top up", ""},
    {"text in the GSM set", "Guthaben im M{rz: 5,00 EUR", 15, kCharsetGSM,
     u8"Guthaben im M\u00E4rz: 5,00 EUR", ""},
    {"GSM set, DCS 0", "Saldo 1,50", 0, kCharsetGSM, "Saldo 1,50", ""},
    {"text in IRA keeps the brace", "M{rz", 15, kCharsetIRA, "M{rz", ""},
    {"text in 8859-1",
     "Gr\xFC\xDF"
     "e",
     15, kCharsetLatin1, u8"Gr\u00FC\u00DFe", ""},
    {"text with a line break, no DCS", "Menu\r\n1 Balance", -1, kCharsetGSM, "Menu\r\n1 Balance",
     ""},
    {"UCS2, DCS 72", "00420061006C0061006E00630065003A00200035002C0030003020AC", 72, kCharsetGSM,
     u8"Balance: 5,00\u20AC", ""},
    {"UCS2 under DCS 15 while the TE set is UCS2", "0048006900200031", 15, kCharsetUCS2, "Hi 1",
     ""},
    {"Cyrillic UCS2 under DCS 15, TE UCS2", "04110430043B0430043D0441", 15, kCharsetUCS2,
     u8"\u0411\u0430\u043B\u0430\u043D\u0441", ""},
    {"TE UCS2, hex of no whole unit: packed", "AA180C3602", 15, kCharsetUCS2, "*100#", ""},
    {"DCS 17: language, then UCS2", "613906450631062D06280627", 17, kCharsetGSM,
     u8"\u0645\u0631\u062D\u0628\u0627", "ar"},
    {"DCS 16: language and CR in front", "6577035966B3DF", 16, kCharsetGSM, "Hello", "en"},
    {"DCS 16 as text", "de\rHallo", 16, kCharsetIRA, "Hallo", "de"},
    {"garbage after U+0000", "004100420000005800FF", 72, kCharsetGSM, "AB", ""},
    {"garbage after NUL in IRA", std::string("OK\0zz", 5), 15, kCharsetIRA, "OK", ""},
    {"8-bit data kept as given", "0102FF", 0x44, kCharsetGSM, "0102FF", ""},
    {"empty", "", 15, kCharsetGSM, "", ""},
    {"odd-length hex is text", "ABC", 15, kCharsetGSM, "ABC", ""},
    {"UCS2 scheme, not hex: text", "Hallo", 72, kCharsetIRA, "Hallo", ""},
};

TEST(UssdTextTest, RealFormAnswersDecode) {
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.name);
        const UssdText decoded = DecodeUssdString(a.str, a.dcs, a.charset);
        EXPECT_EQ(decoded.text, a.text);
        EXPECT_EQ(decoded.language, a.language);
    }
}

TEST(UssdTextTest, CodingGroups) {
    const struct {
        int dcs;
        int form;
    } cases[] = {
        {-1, kUssdGSM7},           {0x00, kUssdGSM7},         {0x0F, kUssdGSM7},
        {0x10, kUssdGSM7Language}, {0x11, kUssdUCS2Language}, {0x12, kUssdGSM7},
        {0x2F, kUssdGSM7},         {0x40, kUssdGSM7},         {0x44, kUssdOctets},
        {0x48, kUssdUCS2},         {0x4C, kUssdGSM7},         {0x68, kUssdOctets},
        {0x59, kUssdUCS2},         {0x90, kUssdOctets},       {0xE0, kUssdOctets},
        {0xF0, kUssdGSM7},         {0xF4, kUssdOctets},       {0x85, kUssdGSM7},
        {256, kUssdGSM7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UssdFormOf(c.dcs), c.form) << c.dcs;
    }
}

TEST(UssdTextTest, CharsetNamesAsAnswered) {
    EXPECT_EQ(CharsetOf("\"UCS2\""), kCharsetUCS2);
    EXPECT_EQ(CharsetOf("ucs2"), kCharsetUCS2);
    EXPECT_EQ(CharsetOf("\"IRA\""), kCharsetIRA);
    EXPECT_EQ(CharsetOf("\"8859-1\""), kCharsetLatin1);
    EXPECT_EQ(CharsetOf("\"GSM\""), kCharsetGSM);
    EXPECT_EQ(CharsetOf("\"PCCP437\""), kCharsetGSM);
    EXPECT_EQ(CharsetOf(""), kCharsetGSM);
}

TEST(UssdTextTest, CodesAreDigitsStarHashPlus) {
    for (const char* good : {"*100#", "#123#", "*101*1*+4912345#", "1"}) {
        EXPECT_TRUE(IsUssdCode(good)) << good;
    }
    for (const char* bad : {"", "*100#\"", "*100#\r", "*1;2#", "ATD", "*100# "}) {
        EXPECT_FALSE(IsUssdCode(bad)) << bad;
    }
    EXPECT_FALSE(IsUssdCode(std::string("*1\0#", 4)));
    EXPECT_TRUE(IsUssdCode(std::string(182, '1')));
    EXPECT_FALSE(IsUssdCode(std::string(183, '1')));
}

TEST(UssdTextTest, RepliesIntoTheCommandsString) {
    std::string out = "kept";
    EXPECT_TRUE(EncodeUssdString("1", kCharsetGSM, out));
    EXPECT_EQ(out, "1");
    EXPECT_TRUE(EncodeUssdString("Top up 10", kCharsetIRA, out));
    EXPECT_EQ(out, "Top up 10");
    EXPECT_TRUE(EncodeUssdString("*100#", kCharsetUCS2, out));
    EXPECT_EQ(out, "002A0031003000300023");
    EXPECT_TRUE(EncodeUssdString(u8"\u00E4\U0001F600", kCharsetUCS2, out));
    EXPECT_EQ(out, "00E4D83DDE00");
    out = "kept";
    // A quote, a line end or a character the sets write differently never reaches the line.
    for (const char* bad : {"1\"", "1\r", "a@b", "x_y", u8"\u00E4", "{"}) {
        EXPECT_FALSE(EncodeUssdString(bad, kCharsetGSM, out)) << bad;
    }
    EXPECT_FALSE(EncodeUssdString("\xFF", kCharsetUCS2, out));
    EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace atsms
