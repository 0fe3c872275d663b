#include "atsmsd/JsonDepth.h"

#include <gtest/gtest.h>

#include <string>

namespace atsms::smsd {
namespace {

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonDepth, CountsArraysAndObjectsOutsideStrings) {
    struct Case {
        std::string text;
        bool within;
    };
    const Case cases[] = {
        {"", true},
        {R"({"to":"+49","text":"x"})", true},
        {Nested(32), true},
        {Nested(33), false},
        {"[" + std::string(31, '{') + "]", true},  // unclosed: depth counts what is open
        {std::string(40, '['), false},
        {R"({"a":[{"b":[{"c":[]}]}]})", true},
        // Brackets in strings, escaped quotes and backslashes do not count.
        {R"(["[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["])", true},
        {R"(["\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\\"])", true},
        {R"(["\\")" + Nested(33) + "]", false},
        // Closing brackets first do not buy depth.
        {std::string(100, ']') + Nested(33), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsJsonDepthWithin(c.text, kMostJsonDepth), c.within) << c.text;
    }
    EXPECT_FALSE(IsJsonDepthWithin(Nested(5'000'000), kMostJsonDepth));
}

}  // namespace
}  // namespace atsms::smsd
