// What the MQTT bridge reads and writes, without the client library: the broker's URL, the
// topics under the configured one, and the payloads (JSON) of each topic. Kept apart so that
// the tests check them without a broker, and so that a build without libmosquitto still
// checks an [mqtt] configuration.
#ifndef ATSMS_SMSD_MQTT_FORMAT_H
#define ATSMS_SMSD_MQTT_FORMAT_H

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace atsms::smsd {

// "mqtt://host[:port]" (port 1883) or "mqtts://host[:port]" (8883); an IPv6 address in
// brackets. Nothing after the address but an optional "/".
bool ParseMqttUrl(const std::string& url, std::string& host, int& port, bool& tls);

// Whether topic can be the base of the bridge's topics: 1 to 200 bytes, no wildcard, no
// empty level, no NUL, not starting with "$" (the broker's own topics).
bool IsMqttBaseTopic(const std::string& topic);

// The client identifier unless configured: "atsmsd-" and the host name.
std::string DefaultMqttClientId(const std::string& hostName);

struct MqttTopics {
    std::string base;

    std::string Status() const { return base + "/status"; }
    std::string Inbox() const { return base + "/inbox"; }
    std::string Send() const { return base + "/send"; }
    std::string SendResult() const { return base + "/send/result"; }
    std::string MessageState(std::int64_t id) const {
        return base + "/messages/" + std::to_string(id) + "/state";
    }
    std::string Modem(const std::string& name) const { return base + "/modems/" + name; }
};

// The state payload {"id", "state", "error"} of a message as the API shows it (an event's
// data); nothing for an event that names no message.
std::optional<nlohmann::json> MessageStatePayload(const nlohmann::json& message);

// A payload of the send topic: the body of POST /v1/messages with an optional "client_ref"
// (a text), which is taken out. False when it is no JSON object or client_ref is no text;
// clientRef is then what could be read of it (null).
struct SendPayload {
    std::string body;          // the request without client_ref
    nlohmann::json clientRef;  // a text, or null
    std::string error;
};
bool ParseSendPayload(const std::string& payload, SendPayload& send);

// The answers on the send result topic.
nlohmann::json SendQueuedPayload(const nlohmann::json& clientRef, std::int64_t id,
                                 const std::string& state);
nlohmann::json SendErrorPayload(const nlohmann::json& clientRef, const std::string& error);

// Home Assistant's discovery configurations (topic, payload), retained: a sensor of each
// modem's signal and one of the last received message, as a device named by the client id.
std::vector<std::pair<std::string, nlohmann::json>> DiscoveryConfigs(
    const MqttTopics& topics, const std::string& clientId, const std::vector<std::string>& modems);

}  // namespace atsms::smsd

#endif
