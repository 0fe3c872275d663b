#include "atsmsd/HttpTarget.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(HttpTarget, SplitsAndDecodes) {
    struct Case {
        const char* target;
        const char* path;
        std::multimap<std::string, std::string> params;
    };
    const Case cases[] = {
        {"/v1/messages", "/v1/messages", {}},
        {"/v1/messages?state=queued&limit=5",
         "/v1/messages",
         {{"state", "queued"}, {"limit", "5"}}},
        {"/v1/%1b[2J", "/v1/\x1b[2J", {}},
        {"/a+b?x=a+b%2B&&flag&=v", "/a+b", {{"x", "a b+"}, {"flag", ""}, {"", "v"}}},
        {"/?a=1&a=2", "/", {{"a", "1"}, {"a", "2"}}},
        {"/%2F?%41=%e2%82%ac", "//", {{"A", "\xe2\x82\xac"}}},
    };
    for (const Case& c : cases) {
        std::string path;
        std::multimap<std::string, std::string> params;
        ASSERT_TRUE(SplitTarget(c.target, path, params)) << c.target;
        EXPECT_EQ(path, c.path) << c.target;
        EXPECT_EQ(params, c.params) << c.target;
    }
    std::string path;
    std::multimap<std::string, std::string> params;
    ASSERT_TRUE(SplitTarget("/%00", path, params));
    EXPECT_EQ(path, std::string("/\0", 2));
}

TEST(HttpTarget, RefusesOtherFormsAndBadEscapes) {
    for (const char* target : {"", "*", "http://host/v1", "v1/messages", "/%", "/%1", "/%g1",
                               "/a?x=%", "/a?%zz=1", "/a?x=1%2"}) {
        std::string path;
        std::multimap<std::string, std::string> params;
        EXPECT_FALSE(SplitTarget(target, path, params)) << target;
    }
}

}  // namespace
}  // namespace atsms::smsd
