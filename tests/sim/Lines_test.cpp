#include "sim/Lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace atsms::sim {
namespace {

TEST(SimLines, BlankAndCommentLinesAreRecognised) {
    EXPECT_TRUE(IsBlankOrComment("  # note"));
    EXPECT_TRUE(IsBlankOrComment(" \r"));
    EXPECT_FALSE(IsBlankOrComment("a # not a comment"));
}

TEST(SimLines, ReadsAllButBlankAndCommentLinesAndNamesTheRefusedLine) {
    std::istringstream file("# header\r\nfirst\r\n\n  \t\n  second line\nbad\nnot reached\n");
    std::vector<std::string> taken;
    std::string error;
    bool ok = ReadLines(file, error, [&](const std::string& line, std::string& why) {
        if (line == "bad") {
            why = "refused";
            return false;
        }
        taken.push_back(line);
        return true;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "line 6: refused");
    // A trailing carriage return is gone; the line itself is not trimmed.
    EXPECT_EQ(taken, (std::vector<std::string>{"first", "  second line"}));

    std::istringstream good("a\n\nb");
    taken.clear();
    EXPECT_TRUE(ReadLines(good, error, [&](const std::string& line, std::string&) {
        taken.push_back(line);
        return true;
    }));
    EXPECT_EQ(taken, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace atsms::sim
