#include "atsmsd/MessageRequest.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(ParseMessageRequest, EveryField) {
    OutgoingRequest request;
    std::string error;
    ASSERT_TRUE(ParseMessageRequest(
        R"({"to":"+491710000001","text":"Привет 😀","status_report":true,"flash":false,)"
        R"("validity":"2h"})",
        request, error))
        << error;
    EXPECT_EQ(request.to, "+491710000001");
    EXPECT_EQ(request.text, "Привет 😀");
    EXPECT_EQ(request.statusReport, std::optional<bool>(true));
    EXPECT_EQ(request.flash, std::optional<bool>(false));
    EXPECT_EQ(request.validityMinutes, std::optional<int>(120));
    EXPECT_EQ(request.validityText, "2h");
}

TEST(ParseMessageRequest, OptionsLeftToTheModem) {
    OutgoingRequest request;
    std::string error;
    ASSERT_TRUE(ParseMessageRequest(R"({"to":"0171","text":"","validity":null})", request, error));
    EXPECT_FALSE(request.statusReport);
    EXPECT_FALSE(request.flash);
    EXPECT_FALSE(request.validityMinutes);
    ASSERT_TRUE(
        ParseMessageRequest(R"({"to":"0171","text":"x","validity":"10m"})", request, error));
    EXPECT_EQ(request.validityMinutes, std::optional<int>(10));
    // The tool's rule: shorter than the shortest period is taken and rounded up when encoded.
    ASSERT_TRUE(ParseMessageRequest(R"({"to":"0171","text":"x","validity":"1m"})", request, error))
        << error;
    EXPECT_EQ(request.validityMinutes, std::optional<int>(1));
}

TEST(ParseMessageRequest, ModemAndTimes) {
    OutgoingRequest request;
    std::string error;
    ASSERT_TRUE(ParseMessageRequest(
        R"({"to":"0171","text":"x","modem":"ttyUSB0","send_at":"2026-12-24T07:30:45+01:00",)"
        R"("expires_at":"2026-12-24T06:31:00Z"})",
        request, error))
        << error;
    EXPECT_EQ(request.modem, "ttyUSB0");
    EXPECT_EQ(request.sendAt, 1'798'093'845'000);
    EXPECT_EQ(request.expiresAt, 1'798'093'860'000);
}

TEST(ParseMessageRequest, BadRequests) {
    const std::string longText(255 * 153 + 1, 'a');
    struct Case {
        std::string body;
        const char* error;
    };
    const Case cases[] = {
        {"", "not JSON"},
        {"{\"to\":", "not JSON"},
        {"[1]", "object"},
        {R"({"text":"x"})", "recipient"},
        {R"({"to":"","text":"x"})", "recipient"},
        {R"({"to":4917,"text":"x"})", "recipient"},
        {R"({"to":"+49 171","text":"x"})", "not a number"},
        {R"({"to":"+","text":"x"})", "not a number"},
        {R"({"to":"123456789012345678901","text":"x"})", "not a number"},
        {R"({"to":"abc","text":"x"})", "not a number"},
        {R"({"to":"+4917"})", "text"},
        {R"({"to":"+4917","text":5})", "text"},
        {"{\"to\":\"+4917\",\"text\":\"\xC3\x28\"}", "UTF-8"},
        {R"({"to":"+4917","text":")" + longText + "\"}", "255 parts"},
        {R"({"to":"+4917","text":"x","flash":"yes"})", "flash"},
        {R"({"to":"+4917","text":"x","modem":"a/b"})", "modem must be"},
        {R"({"to":"+4917","text":"x","modem":7})", "modem must be"},
        {R"({"to":"+4917","text":"x","send_at":"2026-12-24T06:30:45"})", "send_at must be"},
        {R"({"to":"+4917","text":"x","expires_at":1798093845})", "expires_at must be"},
        {R"({"to":"+4917","text":"x","send_at":"2026-12-24T06:30:45Z",)"
         R"("expires_at":"2026-12-24T06:30:45Z"})",
         "expires_at must come after send_at"},
        {R"({"to":"+4917","text":"x","status_report":1})", "status_report"},
        {R"({"to":"+4917","text":"x","validity":"0m"})", "validity"},
        // U+0000 would cut what goes out short of what is shown.
        {R"({"to":"+4917","text":"abc\u0000def"})", "U+0000"},
        {R"({"to":"+4917","text":"\u0000"})", "U+0000"},
        {R"({"to":"+4917\u0000","text":"x"})", "U+0000"},
        {R"({"to":"+4917","text":"x","validity":"64w"})", "validity"},
        {R"({"to":"+4917","text":"x","validity":"soon"})", "validity"},
        {R"({"to":"+4917","text":"x","validity":-300})", "validity"},
        // A bare number has no unit, as a number or as a text; the tool's syntax has no sums
        // and no seconds.
        {R"({"to":"+4917","text":"x","validity":600})", "with its unit"},
        {R"({"to":"+4917","text":"x","validity":"600"})", "with its unit"},
        {R"({"to":"+4917","text":"x","validity":"600s"})", "validity"},
        {R"({"to":"+4917","text":"x","validity":"1h30m"})", "validity"},
        // (2^32 + 60) minutes, which an int would wrap to 60 minutes; and the largest numbers.
        {R"({"to":"+4917","text":"x","validity":257698041600})", "validity"},
        {R"({"to":"+4917","text":"x","validity":9223372036854775807})", "validity"},
        {R"({"to":"+4917","text":"x","validity":18446744073709551615})", "validity"},
        {R"({"to":"+4917","text":"x","priority":1})", "unknown field priority"},
    };
    for (const Case& c : cases) {
        OutgoingRequest request;
        request.to = "untouched";
        std::string error;
        EXPECT_FALSE(ParseMessageRequest(c.body, request, error)) << c.body;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.body << " -> " << error;
        EXPECT_EQ(request.to, "untouched");
    }
}

TEST(CountParts, UpToTheLimit) {
    EXPECT_EQ(CountParts(""), 1);
    EXPECT_EQ(CountParts(std::string(160, 'a')), 1);
    EXPECT_EQ(CountParts(std::string(161, 'a')), 2);
    EXPECT_EQ(CountParts(std::string(255 * 153, 'a')), 255);
    EXPECT_EQ(CountParts(std::string(255 * 153 + 1, 'a')), -1);
    EXPECT_EQ(CountParts("\xFF"), 0);
}

}  // namespace
}  // namespace atsms::smsd
