#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pdu/GSMAlphabet.h"
#include "text/Hex.h"

namespace atsms {
namespace {

// Packing written the slow way, on bit texts: each character's seven bits go in front, fill
// bits make whole octets, and the octets are cut from the end.
std::string PackWithBitTexts(const std::string& text) {
    std::string bits;
    for (const char c : text) {
        bits = CharToSeptetBits(c) + bits;
    }
    while (bits.size() % 8 != 0) {
        bits = "0" + bits;
    }
    std::string hex;
    for (size_t end = bits.size(); end > 0; end -= 8) {
        hex += OctetBitsToHex(bits.substr(end - 8, 8));
    }
    return hex;
}

// Unpacking one piece at a time, as plainly as it can be written.
std::string UnpackPieceByPiece(const std::string& hex, int septets) {
    std::string text;
    int value = 0;
    int carry = 0;
    int j = 0;
    for (size_t pos = 0; pos < hex.size(); pos += 2) {
        ReadHexPiece(hex.substr(pos, 2), value);
        j = j == 7 ? 1 : j + 1;
        text += static_cast<char>(GSMAlphabet[(((value << j) & 0xFF) >> 1) | carry]);
        carry = value >> (8 - j);
        if (j == 7) {
            text += static_cast<char>(GSMAlphabet[carry]);
            carry = 0;
        }
    }
    return septets < 0 ? std::string() : text.substr(0, static_cast<size_t>(septets));
}

std::string ToHex(const std::vector<unsigned char>& octets) {
    std::string hex;
    for (const unsigned char octet : octets) {
        hex += OctetToHex(octet);
    }
    return hex;
}

// Septet k of an octet string, read from bit 7k up; bits behind the last octet are 0.
int SeptetAt(const std::vector<unsigned char>& octets, size_t k) {
    int septet = 0;
    for (int bit = 0; bit < 7; ++bit) {
        const size_t position = 7 * k + static_cast<size_t>(bit);
        const size_t octet = position / 8;
        if (octet < octets.size() && (octets[octet] >> (position % 8)) & 1) {
            septet |= 1 << bit;
        }
    }
    return septet;
}

// Every character that the table holds; packing gives each of them back.
std::string AlphabetCharacters() {
    std::string characters;
    for (const unsigned char entry : GSMAlphabet) {
        if (characters.find(static_cast<char>(entry)) == std::string::npos) {
            characters += static_cast<char>(entry);
        }
    }
    return characters;
}

struct PackCase {
    const char* text;
    const char* hex;
    int octets;
};

TEST(SeptetPackingTest, PacksKnownTexts) {
    const PackCase cases[] = {
        {"hellohello", "E8329BFD4697D9EC37", 9},
        {"hello", "E8329BFD06", 5},
        {"1234567", "31D98C56B3DD00", 7},
        {"12345678", "31D98C56B3DD70", 7},
        {"Test", "D4F29C0E", 4},
        {"", "", 0},
        {"@", "00", 1},
        {"?", "3F", 1},
        {"*", "2A", 1},
        {"\r", "0D", 1},
        {"\n", "00", 1},
        {"\xE1", "00", 1},
    };
    for (const PackCase& c : cases) {
        std::string hex = "left over";
        EXPECT_EQ(PackSeptets(hex, c.text), c.octets) << c.text;
        EXPECT_EQ(hex, c.hex) << c.text;
    }
}

TEST(SeptetPackingTest, PackingAgreesWithTheBitTextMethodForAnyCharacters) {
    std::mt19937 random(20250813);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t length = 0; length <= 170; ++length) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            text += static_cast<char>(byte(random));
        }
        std::string hex;
        const int octets = PackSeptets(hex, text);
        EXPECT_EQ(hex, PackWithBitTexts(text)) << "length " << length;
        EXPECT_EQ(octets, static_cast<int>((7 * length + 7) / 8));
        EXPECT_EQ(hex.size(), 2 * static_cast<size_t>(octets));
    }
}

TEST(SeptetPackingTest, AppendKeepsWhatTheOutputHeld) {
    std::string out = "0011";
    EXPECT_EQ(AppendPackedSeptets(out, "hello"), 5);
    EXPECT_EQ(out, "0011E8329BFD06");
}

TEST(SeptetPackingTest, PackingIntoItsOwnTextWorks) {
    std::string text = "hello";
    EXPECT_EQ(PackSeptets(text, text), 5);
    EXPECT_EQ(text, "E8329BFD06");
}

struct UnpackCase {
    const char* hex;
    int septets;
    const char* text;
};

TEST(SeptetPackingTest, UnpacksKnownData) {
    const UnpackCase cases[] = {
        {"E8329BFD4697D9EC37", 10, "hellohello"},
        {"E8329BFD06", 5, "hello"},
        {"e8329bfd06", 5, "hello"},
        {"31D98C56B3DD00", 7, "1234567"},
        {"31D98C56B3DD00", 8, "1234567@"},  // the fill bit reads as "@"
        {"31D98C56B3DD00", 100, "1234567@"},
        {"31D98C56B3DD70", 8, "12345678"},
        {"E8329BFD06\r\n\r\nOK\r\n", 5, "hello"},
        {"", 5, ""},
        {"", 0, ""},
        {"E8329BFD06", 0, ""},
        {"E8329BFD06", -1, ""},
        {"E8329BFD06", 3, "hel"},
        {"1B", 1, "*"},     // code 27
        {"0A", 1, "\r"},    // code 10
        {"10", 1, "?"},     // code 16
        {"12", 1, "?"},     // code 18
        {"1A", 1, "?"},     // code 26
        {"40", 1, "@"},     // code 64
        {"11", 1, "_"},     // code 17
        {"5F", 1, "\xA7"},  // code 95
        {"7F", 1, "\xE0"},
    };
    for (const UnpackCase& c : cases) {
        std::string text = "left over";
        UnpackSeptets(c.hex, text, c.septets);
        EXPECT_EQ(text, c.text) << c.hex << " / " << c.septets;
    }
}

// Unreadable pieces repeat the last octet (0 before any); an odd length ends in a piece of one
// character; leading white space inside a piece is skipped.
TEST(SeptetPackingTest, UnpacksUnreadablePiecesAsRepeats) {
    const struct {
        const char* hex;
        const char* sameAs;
    } cases[] = {
        {"E8ZZ9BFD06", "E8E89BFD06"}, {"ZZ329BFD06", "00329BFD06"}, {"E8\r\n9BFD06", "E8E89BFD06"},
        {"E8329", "E83209"},          {"E8 29BFD06", "E8029BFD06"}, {"E8329BFD6", "E8329BFD06"},
    };
    for (const auto& c : cases) {
        std::string text;
        std::string expected;
        UnpackSeptets(c.hex, text, 5);
        UnpackSeptets(c.sameAs, expected, 5);
        EXPECT_EQ(text, expected) << c.hex;
    }
}

TEST(SeptetPackingTest, UnpackingAnyTextGoesPieceByPiece) {
    const std::string characters = "0123456789ABCDEFabcdef \r\nOKZ-";
    std::mt19937 random(99);
    std::uniform_int_distribution<size_t> pick(0, characters.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 2000; ++round) {
        const size_t length = static_cast<size_t>(round % 340);
        std::string hex;
        // Mostly clean hexadecimal with a few stray characters, or anything at all.
        const bool mostlyHex = percent(random) < 75;
        for (size_t i = 0; i < length; ++i) {
            const bool garbage = !mostlyHex || percent(random) < 5;
            hex += garbage ? characters[pick(random)] : characters[pick(random) % 16];
        }
        for (const int septets : {-1, 0, 1, 7, 8, 100, 160, 200, 1000}) {
            std::string text;
            UnpackSeptets(hex, text, septets);
            ASSERT_EQ(text, UnpackPieceByPiece(hex, septets)) << hex << " / " << septets;
            // The codes come out of the same walk, before the table.
            std::string codes;
            UnpackSeptetCodesFrom(hex, codes, septets);
            for (char& c : codes) {
                c = static_cast<char>(GSMAlphabet[static_cast<unsigned char>(c)]);
            }
            ASSERT_EQ(codes, text) << hex << " / " << septets;
        }
    }
}

TEST(SeptetPackingTest, UnpackingYieldsEverySeptetOfTheOctets) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t count = 0; count <= 160; ++count) {
        std::vector<unsigned char> octets;
        for (size_t i = 0; i < count; ++i) {
            octets.push_back(static_cast<unsigned char>(byte(random)));
        }
        const size_t septets = count + count / 7;
        std::string expected;
        std::string expectedCodes;
        for (size_t k = 0; k < septets; ++k) {
            expected += static_cast<char>(GSMAlphabet[SeptetAt(octets, k)]);
            expectedCodes += static_cast<char>(SeptetAt(octets, k));
        }
        std::string text;
        UnpackSeptets(ToHex(octets), text, 1000);
        EXPECT_EQ(text, expected) << "octets " << count;
        std::string codes;
        UnpackSeptetCodesFrom(ToHex(octets), codes, 1000);
        EXPECT_EQ(codes, expectedCodes) << "octets " << count;
    }
}

TEST(SeptetPackingTest, PackThenUnpackGivesTheTextBackForEveryLength) {
    const std::string characters = AlphabetCharacters();
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, characters.size() - 1);
    for (int round = 0; round < 20; ++round) {
        for (int length = 0; length <= 160; ++length) {
            std::string text;
            for (int i = 0; i < length; ++i) {
                text += characters[pick(random)];
            }
            std::string hex;
            PackSeptets(hex, text);
            std::string back;
            UnpackSeptets(hex, back, length);
            ASSERT_EQ(back, text) << "length " << length;
        }
    }
}

TEST(SeptetPackingTest, EveryCharacterOfTheTableSurvivesTheRoundTrip) {
    const std::string characters = AlphabetCharacters();
    std::string hex;
    PackSeptets(hex, characters);
    std::string back;
    UnpackSeptets(hex, back, static_cast<int>(characters.size()));
    EXPECT_EQ(back, characters);
}

TEST(SeptetPackingTest, UnpackingIntoItsOwnTextWorks) {
    std::string text = "E8329BFD06";
    UnpackSeptets(text, text, 5);
    EXPECT_EQ(text, "hello");
}

}  // namespace
}  // namespace atsms
