#include "atsmsd/DatabaseCondition.h"

#include <gtest/gtest.h>

#include <sstream>

namespace atsms::smsd {
namespace {

TEST(DatabaseCondition, OneLinePerChangeOfCause) {
    std::ostringstream out;
    CLog log(out, false);
    CDatabaseCondition condition(log);
    EXPECT_FALSE(condition.Succeeded());  // nothing to end
    for (int i = 0; i < 500; ++i) {
        condition.Failed("a status report was not stored", "database or disk is full");
    }
    EXPECT_TRUE(condition.IsFailing());
    condition.Failed("a received message was not stored", "disk I/O error");
    EXPECT_TRUE(condition.Succeeded());
    EXPECT_FALSE(condition.Succeeded());
    EXPECT_FALSE(condition.IsFailing());
    condition.Failed("a status report was not stored", "database or disk is full");
    const std::string text = out.str();
    EXPECT_NE(text.find("error database: database or disk is full: a status report was not "
                        "stored; logged again only when the cause changes\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("error database: disk I/O error: a received message"), std::string::npos);
    EXPECT_NE(text.find("info database: writable again after 501 failed write(s)\n"),
              std::string::npos);
    // Each line once, and the cause again after the end.
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
    }
    EXPECT_EQ(count, 4) << text;
}

}  // namespace
}  // namespace atsms::smsd
