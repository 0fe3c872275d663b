#include "text/Trim.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

TEST(TrimTest, TrimsWhiteSpaceAtBothEndsOnly) {
    EXPECT_EQ(TrimWhiteSpace(" \t\r\n12 34\v\f "), "12 34");
    EXPECT_EQ(TrimWhiteSpace("   "), "");
    EXPECT_EQ(TrimWhiteSpace(""), "");
    EXPECT_EQ(TrimWhiteSpace("123"), "123");
    EXPECT_EQ(TrimWhiteSpace(" \t 12 3\r\n"), "12 3");
}

TEST(TrimTest, TrimsOnlyTheCharactersOfTheSet) {
    const struct {
        const char* text;
        std::string_view set;
        const char* trimmed;
    } cases[] = {
        {" \t a b\t\r\n", kBlanksAndLineEnds, "a b"},
        {"\r\n \t", kBlanksAndLineEnds, ""},
        {"\vx\f", kBlanksAndLineEnds, "\vx\f"},
        {" \t1,2 \t", kBlanks, "1,2"},
        {" 1\r\n", kBlanks, "1\r\n"},
        {"", kBlanks, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.text, c.set), c.trimmed) << c.text;
    }
}

}  // namespace
}  // namespace atsms
