#include "atsmsd/TextParts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace atsms::smsd {
namespace {

std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

TEST(CountTextParts, WhatTheServiceWillSend) {
    struct Case {
        std::string text;
        int parts;
        bool ucs2;
        int remaining;
    };
    const Case cases[] = {
        {"", 1, false, 160},
        {"Hello", 1, false, 155},
        {"\xE2\x82\xAC", 1, false, 158},    // the euro sign: an escape and its code
        {"\xF0\x9F\x98\x80", 1, true, 68},  // an emoji: a surrogate pair
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         1, false, 155},  // ü is in the 7-bit alphabet, ß too
        {Repeat("a", 160), 1, false, 0},
        {Repeat("a", 161), 2, false, 145},
        // The escape and its code stay together: the first part takes 152 septets.
        {Repeat("a", 152) + "\xE2\x82\xAC" + Repeat("a", 10), 2, false, 141},
        {Repeat("\xD0\x96", 70), 1, true, 0},
        {Repeat("\xD0\x96", 71), 2, true, 63},
        // "Привет, мир! " twelve times: 156 units, 67 + 67 + 22.
        {Repeat("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! ", 12),
         3, true, 45},
        {Repeat("a", 153 * 255), 255, false, 0},
    };
    for (const Case& c : cases) {
        TextParts parts;
        std::string error;
        ASSERT_TRUE(CountTextParts(c.text, parts, error)) << c.text.size() << " " << error;
        EXPECT_EQ(parts.parts, c.parts) << c.text.size();
        EXPECT_EQ(parts.ucs2, c.ucs2) << c.text.size();
        EXPECT_EQ(parts.remaining, c.remaining) << c.text.size();
    }
}

TEST(CountTextParts, RefusedTexts) {
    TextParts parts;
    std::string error;
    EXPECT_FALSE(CountTextParts(Repeat("a", 153 * 255 + 1), parts, error));
    EXPECT_EQ(error, "text: longer than 255 parts");
    EXPECT_FALSE(CountTextParts("\xC3\x28", parts, error));
    EXPECT_EQ(error, "text: not UTF-8");
}

TEST(PartsAnswer, TheBodyAndTheAnswer) {
    std::string answer;
    ASSERT_EQ(PartsAnswer(R"({"text":"😀 and more"})", answer), 200);
    EXPECT_EQ(nlohmann::json::parse(answer),
              (nlohmann::json{{"parts", 1}, {"encoding", "ucs2"}, {"remaining", 59}}));
    ASSERT_EQ(PartsAnswer(R"({"text":"plain"})", answer), 200);
    EXPECT_EQ(nlohmann::json::parse(answer)["encoding"], "gsm7");
    for (const char* body : {"", "{", "[]", R"({"text":5})", R"({"txt":"a"})",
                             R"({"text":"a","to":"+49"})", "{\"text\":\"\xC3\x28\"}"}) {
        ASSERT_EQ(PartsAnswer(body, answer), 400) << body;
        EXPECT_TRUE(nlohmann::json::parse(answer).contains("error")) << body;
    }
}

}  // namespace
}  // namespace atsms::smsd
