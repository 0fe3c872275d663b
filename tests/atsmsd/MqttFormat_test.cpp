#include "atsmsd/MqttFormat.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(ParseMqttUrl, SchemesHostsAndPorts) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        bool tls;
    };
    const Case cases[] = {
        {"mqtt://127.0.0.1:1883", true, "127.0.0.1", 1883, false},
        {"mqtt://broker", true, "broker", 1883, false},
        {"mqtts://broker.lan", true, "broker.lan", 8883, true},
        {"mqtts://broker.lan:18883/", true, "broker.lan", 18883, true},
        {"mqtt://[::1]:1884", true, "::1", 1884, false},
        {"mqtt://[::1]", true, "::1", 1883, false},
        {"mqtt://", false, "", 0, false},
        {"mqtt://broker:", false, "", 0, false},
        {"mqtt://broker:65536", false, "", 0, false},
        {"mqtt://broker:12x", false, "", 0, false},
        {"mqtt://user@broker", false, "", 0, false},
        {"mqtt://broker/path", false, "", 0, false},
        {"mqtt://[::1", false, "", 0, false},
        {"tcp://broker", false, "", 0, false},
        {"MQTT://broker", false, "", 0, false},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        bool tls = false;
        EXPECT_EQ(ParseMqttUrl(c.url, host, port, tls), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
            EXPECT_EQ(tls, c.tls) << c.url;
        }
    }
}

TEST(IsMqttBaseTopic, NoWildcardsOrEmptyLevels) {
    EXPECT_TRUE(IsMqttBaseTopic("atsms"));
    EXPECT_TRUE(IsMqttBaseTopic("home/sms gateway"));
    for (const std::string& topic :
         std::vector<std::string>{"", "a/+", "#", "a//b", "/a", "a/", "$SYS",
                                  std::string("a\0b", 3), std::string(201, 'a')}) {
        EXPECT_FALSE(IsMqttBaseTopic(topic)) << topic;
    }
}

TEST(MqttTopics, UnderTheBase) {
    const MqttTopics topics{"home/sms"};
    EXPECT_EQ(topics.Status(), "home/sms/status");
    EXPECT_EQ(topics.Inbox(), "home/sms/inbox");
    EXPECT_EQ(topics.Send(), "home/sms/send");
    EXPECT_EQ(topics.SendResult(), "home/sms/send/result");
    EXPECT_EQ(topics.MessageState(42), "home/sms/messages/42/state");
    EXPECT_EQ(topics.Modem("usb-1"), "home/sms/modems/usb-1");
    EXPECT_EQ(DefaultMqttClientId("pi"), "atsmsd-pi");
}

TEST(MessageStatePayload, TheStateOfAMessageOnly) {
    const auto state = MessageStatePayload(nlohmann::json::parse(
        R"({"id":7,"state":"failed","error":"+CMS ERROR: 500","to":"+49","text":"secret"})"));
    ASSERT_TRUE(state);
    EXPECT_EQ(*state,
              nlohmann::json::parse(R"({"id":7,"state":"failed","error":"+CMS ERROR: 500"})"));
    EXPECT_EQ((*MessageStatePayload(nlohmann::json::parse(R"({"id":8,"state":"sent"})")))["error"],
              nullptr);
    // The event of several messages at once names none.
    EXPECT_FALSE(MessageStatePayload(nlohmann::json::object()));
    EXPECT_FALSE(MessageStatePayload(nlohmann::json::parse(R"({"id":"7","state":"sent"})")));
}

TEST(ParseSendPayload, ClientRefTakenOut) {
    SendPayload send;
    ASSERT_TRUE(ParseSendPayload(R"({"to":"+49170","text":"hi","client_ref":"a-1"})", send));
    EXPECT_EQ(send.clientRef, "a-1");
    EXPECT_EQ(nlohmann::json::parse(send.body),
              nlohmann::json::parse(R"({"to":"+49170","text":"hi"})"));
    ASSERT_TRUE(ParseSendPayload(R"({"to":"+49170","text":"hi"})", send));
    EXPECT_TRUE(send.clientRef.is_null());
    for (const char* payload : {"", "[1]", "\"text\"", "{\"to\":", R"({"client_ref":5})"}) {
        EXPECT_FALSE(ParseSendPayload(payload, send)) << payload;
        EXPECT_FALSE(send.error.empty());
        EXPECT_TRUE(send.clientRef.is_null());
    }
    EXPECT_EQ(SendQueuedPayload("a-1", 3, "queued"),
              nlohmann::json::parse(R"({"client_ref":"a-1","id":3,"state":"queued"})"));
    EXPECT_EQ(SendErrorPayload(nullptr, "to: missing"),
              nlohmann::json::parse(R"({"client_ref":null,"error":"to: missing"})"));
}

TEST(DiscoveryConfigs, ASignalPerModemAndTheLastMessage) {
    const auto configs = DiscoveryConfigs(MqttTopics{"sms"}, "atsmsd-my.host", {"usb0", "sim 2"});
    ASSERT_EQ(configs.size(), 3u);
    EXPECT_EQ(configs[0].first, "homeassistant/sensor/atsmsd-my_host/usb0_signal/config");
    EXPECT_EQ(configs[0].second["state_topic"], "sms/modems/usb0");
    EXPECT_EQ(configs[0].second["unique_id"], "atsmsd-my_host_usb0_signal");
    EXPECT_EQ(configs[0].second["availability_topic"], "sms/status");
    EXPECT_EQ(configs[0].second["device"]["identifiers"][0], "atsmsd-my_host");
    // A name that is no id of Home Assistant's is made one; its topic stays as it is.
    EXPECT_EQ(configs[1].first, "homeassistant/sensor/atsmsd-my_host/sim_2_signal/config");
    EXPECT_EQ(configs[1].second["state_topic"], "sms/modems/sim 2");
    EXPECT_EQ(configs[2].first, "homeassistant/sensor/atsmsd-my_host/last_message/config");
    EXPECT_EQ(configs[2].second["state_topic"], "sms/inbox");
    EXPECT_EQ(configs[2].second["json_attributes_topic"], "sms/inbox");
}

}  // namespace
}  // namespace atsms::smsd
