#include "pdu/TextSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pdu/DataCoding.h"

namespace atsms {
namespace {

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t k = 0; k < times; ++k) {
        out += piece;
    }
    return out;
}

const std::string kEuro = "\xE2\x82\xAC";          // extension table: two septets
const std::string kZhe = "\xD0\x96";               // Cyrillic: one UTF-16 unit
const std::string kGrinning = "\xF0\x9F\x98\x80";  // beyond the basic plane: a surrogate pair

using Cuts = std::vector<std::pair<std::size_t, std::size_t>>;

Cuts Split(const std::string& utf8, bool reference16, int* result = nullptr,
           int encoding = kEncodingAuto) {
    CodedText text;
    EXPECT_EQ(CodeText(utf8, encoding, text), kTextOK);
    std::vector<TextPart> parts;
    const int r = SplitText(text, reference16, parts);
    if (result != nullptr) {
        *result = r;
    }
    Cuts cuts;
    for (const TextPart& part : parts) {
        cuts.emplace_back(part.begin, part.end);
    }
    return cuts;
}

TEST(TextSplitterTest, CutsAtTheRulesLimits) {
    const struct {
        const char* name;
        std::string text;
        bool reference16;
        Cuts cuts;
    } cases[] = {
        {"empty text, one empty part", "", false, {{0, 0}}},
        {"exactly 160 septets", Repeat("a", 160), false, {{0, 160}}},
        {"161 septets", Repeat("a", 161), false, {{0, 153}, {153, 161}}},
        {"160 septets with an escape", Repeat("a", 158) + kEuro, false, {{0, 160}}},
        {"161 septets through an escape", Repeat("a", 159) + kEuro, false, {{0, 153}, {153, 161}}},
        {"escape at septet 153 moves on",
         Repeat("a", 152) + kEuro + Repeat("b", 10),
         false,
         {{0, 152}, {152, 164}}},
        {"escape at septet 152 stays",
         Repeat("a", 151) + kEuro + Repeat("b", 10),
         false,
         {{0, 153}, {153, 163}}},
        {"three parts", Repeat("a", 307), false, {{0, 153}, {153, 306}, {306, 307}}},
        {"16-bit reference: 152 septets", Repeat("a", 161), true, {{0, 152}, {152, 161}}},
        {"exactly 70 units", Repeat(kZhe, 70), false, {{0, 70}}},
        {"71 units", Repeat(kZhe, 71), false, {{0, 67}, {67, 71}}},
        {"surrogate pair at unit 67 moves on",
         Repeat(kZhe, 66) + kGrinning + Repeat(kZhe, 5),
         false,
         {{0, 66}, {66, 73}}},
        {"surrogate pair at unit 66 stays",
         Repeat(kZhe, 65) + kGrinning + Repeat(kZhe, 5),
         false,
         {{0, 67}, {67, 72}}},
        {"70 units with surrogate pairs", Repeat(kGrinning, 35), false, {{0, 70}}},
        {"16-bit reference: 66 units", Repeat(kZhe, 71), true, {{0, 66}, {66, 71}}},
    };
    for (const auto& c : cases) {
        int result = -1;
        EXPECT_EQ(Split(c.text, c.reference16, &result), c.cuts) << c.name;
        EXPECT_EQ(result, kTextOK) << c.name;
    }
}

TEST(TextSplitterTest, AllowsAtMost255Parts) {
    const struct {
        const char* name;
        std::string text;
        bool reference16;
        int result;
        std::size_t parts;
    } cases[] = {
        {"255 parts of 7-bit text", Repeat("a", 255 * 153), false, kTextOK, 255},
        {"256 parts of 7-bit text", Repeat("a", 255 * 153 + 1), false, kTextTooManyParts, 256},
        {"255 parts of UCS2", Repeat(kZhe, 255 * 67), false, kTextOK, 255},
        {"256 parts of UCS2", Repeat(kZhe, 255 * 67 + 1), false, kTextTooManyParts, 256},
        {"255 parts, 16-bit reference", Repeat("a", 255 * 152), true, kTextOK, 255},
        {"256 parts, 16-bit reference", Repeat("a", 255 * 152 + 1), true, kTextTooManyParts, 256},
        {"far too long stops counting", Repeat("a", 100000), false, kTextTooManyParts, 256},
    };
    for (const auto& c : cases) {
        int result = -1;
        const Cuts cuts = Split(c.text, c.reference16, &result);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(cuts.size(), c.parts) << c.name;
        for (std::size_t k = 1; k < cuts.size(); ++k) {
            EXPECT_EQ(cuts[k].first, cuts[k - 1].second) << c.name;
        }
    }
}

TEST(TextSplitterTest, ChoosesTheAlphabet) {
    const struct {
        const char* name;
        std::string text;
        int encoding;
        int result;
        int alphabet;
        std::vector<std::uint16_t> units;
    } cases[] = {
        {"7-bit with the extension table",
         "\xC3\xA9[" + kEuro + "\n",
         kEncodingAuto,
         kTextOK,
         kAlphabetGSM7,
         {5, 27, 60, 27, 101, 10}},
        {"one character outside: all UCS2",
         "a" + kZhe,
         kEncodingAuto,
         kTextOK,
         kAlphabetUCS2,
         {0x61, 0x0416}},
        {"surrogate pair", kGrinning, kEncodingAuto, kTextOK, kAlphabetUCS2, {0xD83D, 0xDE00}},
        {"UCS2 asked for", "a" + kEuro, kEncodingUCS2, kTextOK, kAlphabetUCS2, {0x61, 0x20AC}},
        {"7-bit asked for", "a" + kEuro, kEncodingGSM7, kTextOK, kAlphabetGSM7, {0x61, 27, 101}},
        {"7-bit asked for, text needs UCS2", "a" + kZhe, kEncodingGSM7, kTextNotGSM7, -1, {}},
        {"7-bit asked for, broken after the outsider",
         kZhe + "\xC3",
         kEncodingGSM7,
         kTextInvalidUTF8,
         -1,
         {}},
        {"broken, automatic", "ab\xFF", kEncodingAuto, kTextInvalidUTF8, -1, {}},
        {"broken after an outsider, automatic",
         kZhe + "\xED\xA0\x80",
         kEncodingAuto,
         kTextInvalidUTF8,
         -1,
         {}},
        {"broken, UCS2", "\xC0\x80", kEncodingUCS2, kTextInvalidUTF8, -1, {}},
        {"empty", "", kEncodingAuto, kTextOK, kAlphabetGSM7, {}},
    };
    for (const auto& c : cases) {
        CodedText text;
        EXPECT_EQ(CodeText(c.text, c.encoding, text), c.result) << c.name;
        if (c.result == kTextOK) {
            EXPECT_EQ(text.alphabet, c.alphabet) << c.name;
            EXPECT_EQ(text.units, c.units) << c.name;
        }
    }
}

TEST(TextSplitterTest, TellsTheRoomOfOneMessage) {
    EXPECT_EQ(UnitsPerMessage(kAlphabetGSM7, 0), 160u);
    EXPECT_EQ(UnitsPerMessage(kAlphabetGSM7, ConcatenationHeaderOctets(false)), 153u);
    EXPECT_EQ(UnitsPerMessage(kAlphabetGSM7, ConcatenationHeaderOctets(true)), 152u);
    EXPECT_EQ(UnitsPerMessage(kAlphabetUCS2, 0), 70u);
    EXPECT_EQ(UnitsPerMessage(kAlphabetUCS2, ConcatenationHeaderOctets(false)), 67u);
    EXPECT_EQ(UnitsPerMessage(kAlphabetUCS2, ConcatenationHeaderOctets(true)), 66u);
}

}  // namespace
}  // namespace atsms
