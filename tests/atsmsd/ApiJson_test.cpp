#include "atsmsd/ApiJson.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(MessageJson, FieldsAndNulls) {
    Message message;
    message.id = 7;
    message.request.to = "+491710000001";
    message.request.text = "hi";
    message.request.statusReport = true;
    message.state = MessageState::Sent;
    message.parts = 2;
    message.sentParts = {{1, "/dev/a", 10, 0, 5}, {2, "/dev/a", 11, -1, 0}};
    message.createdAt = 1'798'093'845'000;
    const nlohmann::json json = MessageJson(message);
    EXPECT_EQ(json["id"], 7);
    EXPECT_EQ(json["state"], "sent");
    EXPECT_EQ(json["references"], nlohmann::json::array({10, 11}));
    EXPECT_EQ(json["reports"], nlohmann::json::array({0, nullptr}));
    EXPECT_TRUE(json["error"].is_null());
    EXPECT_EQ(json["created_at"], "2026-12-24T06:30:45Z");
    EXPECT_TRUE(json["sent_at"].is_null());
    EXPECT_TRUE(json["delivered_at"].is_null());
    EXPECT_EQ(json["status_report"], true);
    EXPECT_TRUE(json["flash"].is_null());
}

TEST(MessageJson, LeftOutOptionsReadTheModemsDefaults) {
    Message message;
    message.request.to = "+4917";
    message.request.flash = false;
    const SendDefaults modem{true, true, 12 * 60};
    const nlohmann::json json = MessageJson(message, modem);
    EXPECT_EQ(json["status_report"], true);
    EXPECT_EQ(json["flash"], false);  // as given
    EXPECT_EQ(json["validity"], "12h");
    message.request.validityMinutes = 90;
    EXPECT_EQ(MessageJson(message, SendDefaults{})["validity"], "90m");
    message.request.validityMinutes = 24 * 60;
    message.request.validityText = "24h";  // as the request wrote it
    EXPECT_EQ(MessageJson(message, SendDefaults{})["validity"], "24h");
    EXPECT_TRUE(MessageJson(Message{}, SendDefaults{})["validity"].is_null());  // none
    EXPECT_EQ(MessageJson(Message{}, SendDefaults{})["flash"], false);
}

TEST(FindDefaults, TheModemsOwnElseThoseAllShare) {
    const SendDefaults plain;
    const SendDefaults flash{false, true, 0};
    EXPECT_TRUE(FindDefaults({{"a", plain}, {"b", flash}}, "b")->flash);
    EXPECT_FALSE(FindDefaults({{"a", plain}, {"b", flash}}, "c"));
    EXPECT_FALSE(FindDefaults({{"a", plain}, {"b", flash}}, ""));  // not taken, modems differ
    EXPECT_TRUE(FindDefaults({{"a", flash}, {"b", flash}}, "")->flash);
    EXPECT_FALSE(FindDefaults({}, ""));
}

TEST(FormatValidity, TheLargestWholeUnit) {
    const struct {
        int minutes;
        const char* text;
    } cases[] = {{1, "1m"},    {90, "90m"},   {60, "1h"},          {720, "12h"},     {1440, "1d"},
                 {2880, "2d"}, {10080, "1w"}, {63 * 10080, "63w"}, {10081, "10081m"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatValidity(c.minutes), c.text);
    }
}

TEST(InboxJson, Fields) {
    InboxMessage message;
    message.id = 3;
    message.sender = "MyBank";
    message.text = "Grüße";
    message.serviceCentreTime = "2026-12-24T07:30:45+01:00";
    message.parts = 2;
    const nlohmann::json json = InboxJson(message);
    EXPECT_EQ(json["from"], "MyBank");
    EXPECT_EQ(json["text"], "Grüße");
    EXPECT_EQ(json["service_centre_time"], "2026-12-24T07:30:45+01:00");
    EXPECT_TRUE(json["received_at"].is_null());
    EXPECT_EQ(json["parts"], 2);
    EXPECT_EQ(json["missing_parts"], 0);
}

TEST(ModemJson, SignalUnknownIsNull) {
    ModemStatus status;
    status.port = "/dev/a";
    status.stopped = true;
    status.stopReason = "the SIM refused the PIN";
    const nlohmann::json json = ModemJson(status);
    EXPECT_EQ(json["port"], "/dev/a");
    EXPECT_FALSE(json["connected"]);
    EXPECT_TRUE(json["signal"].is_null());
    EXPECT_EQ(json["stop_reason"], "the SIM refused the PIN");
}

}  // namespace
}  // namespace atsms::smsd
