#include "cli/Json.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(JsonQuote, EscapesWhatJsonRequiresAndPassesUtf8Through) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"line\r\nend\ttab", R"("line\r\nend\ttab")"},
        {std::string("\x1A\x01\x7F\b\f", 5), R"("\u001a\u0001\u007f\b\f")"},
        {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
        {"Grüße €", "\"Grüße €\""},
        {"</script>", R"("</script>")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonQuote(c.in), c.out) << c.in;
    }
}

TEST(JsonObject, KeepsTheFieldOrderAndWritesEveryKindOfValue) {
    const JsonFields fields = {
        {"type", std::string("deliver")},
        {"type_code", std::int64_t{0}},
        {"status", std::int64_t{-1}},
        {"status_text", nullptr},
        {"ok", true},
        {"big", std::int64_t{4294967295}},
    };
    EXPECT_EQ(JsonObject(fields),
              R"({"type":"deliver","type_code":0,"status":-1,"status_text":null,"ok":true,)"
              R"("big":4294967295})");
    EXPECT_EQ(JsonObject({}), "{}");
    const JsonFields nested = {
        {"concat", JsonFields{{"reference", std::int64_t{42}}, {"part", std::int64_t{1}}}},
        {"parts", JsonList{JsonFields{{"part", std::int64_t{1}}}, nullptr}},
        {"none", JsonList{}},
    };
    EXPECT_EQ(JsonObject(nested),
              R"({"concat":{"reference":42,"part":1},"parts":[{"part":1},null],"none":[]})");
    EXPECT_EQ(JsonObject({{"a\"b", std::string("x")}}), R"({"a\"b":"x"})");
}

}  // namespace
}  // namespace atsms::cli
