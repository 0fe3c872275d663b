#include "cli/Batch.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(ParseBatch, TakesOneMessagePerLineWithItsOwnOptions) {
    if (!BatchSupported()) {
        GTEST_SKIP() << "built without nlohmann-json";
    }
    OutgoingMessage defaults;
    defaults.statusReport = true;
    defaults.validityMinutes = 60;
    const std::string text =
        "{\"to\":\"+4917012345\",\"text\":\"Grüße 😀\"}\n"
        "\n"
        "  \r\n"
        "{\"text\":\"two\",\"to\":\"0170\",\"status_report\":false,\"flash\":true,"
        "\"validity\":\"12h\"}\r\n"
        "{\"to\":\"0171\",\"text\":\"a \\\"quoted\\\" line\\nbreak\",\"validity\":\"90m\"}";
    std::vector<OutgoingMessage> messages;
    std::string error;
    ASSERT_TRUE(ParseBatch(text, defaults, messages, error)) << error;
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].to, "+4917012345");
    EXPECT_EQ(messages[0].text, "Grüße 😀");
    EXPECT_TRUE(messages[0].statusReport);
    EXPECT_FALSE(messages[0].flash);
    EXPECT_EQ(messages[0].validityMinutes, 60);
    EXPECT_EQ(messages[0].line, 1u);
    EXPECT_FALSE(messages[1].statusReport);
    EXPECT_TRUE(messages[1].flash);
    EXPECT_EQ(messages[1].validityMinutes, 12 * 60);
    EXPECT_EQ(messages[1].line, 4u);
    EXPECT_EQ(messages[2].text, "a \"quoted\" line\nbreak");
    EXPECT_EQ(messages[2].validityMinutes, 90);
    EXPECT_EQ(messages[2].line, 5u);
}

TEST(ParseBatch, ALineItCannotTakeIsNamed) {
    if (!BatchSupported()) {
        GTEST_SKIP() << "built without nlohmann-json";
    }
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"{\"to\":\"0170\"", "not a JSON object"},
        {"[\"0170\",\"hi\"]", "not a JSON object"},
        {"\"0170 hi\"", "not a JSON object"},
        {"{\"text\":\"hi\"}", "no \"to\""},
        {"{\"to\":\"0170\"}", "no \"text\""},
        {"{\"to\":4917012345,\"text\":\"hi\"}", "\"to\" must be a string"},
        {"{\"to\":\"0170\",\"text\":[\"hi\"]}", "\"text\" must be a string"},
        {"{\"to\":\"0170\",\"text\":\"hi\",\"flash\":1}", "\"flash\" must be true or false"},
        {"{\"to\":\"0170\",\"text\":\"hi\",\"status_report\":\"yes\"}", "\"status_report\" must"},
        {"{\"to\":\"0170\",\"text\":\"hi\",\"validity\":\"soon\"}", "\"validity\" must"},
        {"{\"to\":\"0170\",\"text\":\"hi\",\"validity\":0}", "\"validity\" must"},
        // A bare number has no unit, as a number or as a text.
        {"{\"to\":\"0170\",\"text\":\"hi\",\"validity\":90}",
         "\"validity\" must be a duration with its unit"},
        {"{\"to\":\"0170\",\"text\":\"hi\",\"validity\":\"90\"}",
         "\"validity\" must be a duration with its unit"},
        {"{\"to\":\"0170\",\"text\":\"hi\",\"validity\":\"64w\"}", "\"validity\" must"},
        {"{\"to\":\"0170\",\"text\":\"hi\",\"Flash\":true}", "unknown field \"Flash\""},
        // U+0000 would cut the message short of what is asked.
        {"{\"to\":\"0170\",\"text\":\"abc\\u0000def\"}", "\"text\" holds U+0000"},
        {"{\"to\":\"0170\\u0000\",\"text\":\"hi\"}", "\"to\" holds U+0000"},
    };
    for (const auto& c : cases) {
        std::vector<OutgoingMessage> messages;
        std::string error;
        const std::string text = "{\"to\":\"1\",\"text\":\"fine\"}\n" + std::string(c.line) + "\n";
        EXPECT_FALSE(ParseBatch(text, OutgoingMessage{}, messages, error)) << c.line;
        EXPECT_EQ(error.rfind(std::string("line 2: ") + c.says, 0), 0u) << c.line << ": " << error;
        EXPECT_TRUE(messages.empty()) << c.line;
    }
}

}  // namespace
}  // namespace atsms::cli
