#include "pdu/UserDataHeader.h"

#include <gtest/gtest.h>

#include <string>

namespace atsms {
namespace {

std::string Octets(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

TEST(UserDataHeaderTest, ReadsConcatenationElements) {
    const struct {
        const char* name;
        std::string elements;
        int reference;
        int part;
        int total;
    } cases[] = {
        {"8-bit reference", Octets({0x00, 0x03, 0x2A, 0x03, 0x02}), 42, 2, 3},
        {"16-bit reference", Octets({0x08, 0x04, 0x12, 0x34, 0x02, 0x01}), 0x1234, 1, 2},
        {"reference above 127", Octets({0x00, 0x03, 0xF0, 0xFF, 0xFF}), 240, 255, 255},
        {"after a port-addressing element",
         Octets({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0, 0x00, 0x03, 0x07, 0x02, 0x02}), 7, 2, 2},
        {"the last one counts",
         Octets({0x00, 0x03, 0x01, 0x02, 0x01, 0x08, 0x04, 0x00, 0x09, 0x04, 0x03}), 9, 3, 4},
        {"none", Octets({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}), -1, -1, -1},
        {"empty", "", -1, -1, -1},
        {"part 0 is ignored", Octets({0x00, 0x03, 0x2A, 0x03, 0x00}), -1, -1, -1},
        {"part above total is ignored", Octets({0x00, 0x03, 0x2A, 0x03, 0x04}), -1, -1, -1},
        {"no parts is ignored", Octets({0x00, 0x03, 0x2A, 0x00, 0x00}), -1, -1, -1},
        {"a broken one leaves an earlier one",
         Octets({0x00, 0x03, 0x01, 0x02, 0x01, 0x00, 0x03, 0x02, 0x02, 0x03}), 1, 1, 2},
        {"wrong element length", Octets({0x00, 0x04, 0x2A, 0x03, 0x01, 0x00}), -1, -1, -1},
        {"element cut off", Octets({0x00, 0x03, 0x2A, 0x03}), -1, -1, -1},
        {"length octet missing", Octets({0x00}), -1, -1, -1},
        {"element running past the end ends the walk",
         Octets({0x05, 0x7F, 0x00, 0x03, 0x2A, 0x03, 0x01}), -1, -1, -1},
    };
    for (const auto& c : cases) {
        const Concatenation got = ParseConcatenation(c.elements);
        EXPECT_EQ(got.reference, c.reference) << c.name;
        EXPECT_EQ(got.part, c.part) << c.name;
        EXPECT_EQ(got.total, c.total) << c.name;
    }
}

TEST(UserDataHeaderTest, HeaderTakesWholeSeptetsWithFillBits) {
    // 6 octets, the usual concatenation header, are 48 bits: 7 septets with 1 fill bit.
    EXPECT_EQ(HeaderSeptets(6), 7);
    EXPECT_EQ(HeaderSeptets(7), 8);  // 56 bits, no fill
    EXPECT_EQ(HeaderSeptets(1), 2);
    EXPECT_EQ(HeaderSeptets(5), 6);
    EXPECT_EQ(HeaderSeptets(8), 10);
    EXPECT_EQ(HeaderSeptets(256), 293);
}

}  // namespace
}  // namespace atsms
