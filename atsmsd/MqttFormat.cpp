#include "atsmsd/MqttFormat.h"

#include "atsmsd/Config.h"

namespace atsms::smsd {

namespace {

constexpr std::size_t kLongestBaseTopic = 200;
constexpr const char* kDiscoveryPrefix = "homeassistant";

// Home Assistant's node and object ids: letters, digits, "_" and "-" only.
std::string DiscoveryId(const std::string& text) {
    std::string id;
    for (char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        id += kept ? c : '_';
    }
    return id;
}

}  // namespace

bool ParseMqttUrl(const std::string& url, std::string& host, int& port, bool& tls) {
    std::string rest;
    if (url.compare(0, 7, "mqtt://") == 0) {
        tls = false;
        port = 1883;
        rest = url.substr(7);
    } else if (url.compare(0, 8, "mqtts://") == 0) {
        tls = true;
        port = 8883;
        rest = url.substr(8);
    } else {
        return false;
    }
    if (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    // The address as [api] listen takes it, with the scheme's port when it names none.
    const bool bracketed = !rest.empty() && rest.front() == '[';
    const bool hasPort =
        bracketed ? rest.find("]:") != std::string::npos : rest.find(':') != std::string::npos;
    if (!ParseListenAddress(hasPort ? rest : rest + ":" + std::to_string(port), host, port) ||
        port == 0) {
        return false;
    }
    return host.find_first_of(bracketed ? "/@?#[] " : "/@?#[]: ") == std::string::npos;
}

bool IsMqttBaseTopic(const std::string& topic) {
    if (topic.empty() || topic.size() > kLongestBaseTopic || topic.front() == '$' ||
        topic.front() == '/' || topic.back() == '/' || topic.find("//") != std::string::npos) {
        return false;
    }
    return topic.find_first_of(std::string("+#\0", 3)) == std::string::npos;
}

std::string DefaultMqttClientId(const std::string& hostName) {
    return "atsmsd-" + hostName;
}

std::optional<nlohmann::json> MessageStatePayload(const nlohmann::json& message) {
    if (!message.is_object() || !message.contains("id") || !message["id"].is_number_integer() ||
        !message.contains("state")) {
        return std::nullopt;
    }
    return nlohmann::json{{"id", message["id"]},
                          {"state", message["state"]},
                          {"error", message.value("error", nlohmann::json(nullptr))}};
}

bool ParseSendPayload(const std::string& payload, SendPayload& send) {
    send = SendPayload{};
    nlohmann::json body = nlohmann::json::parse(payload, nullptr, false);
    if (!body.is_object()) {
        send.error = "the payload must be a JSON object";
        return false;
    }
    const auto ref = body.find("client_ref");
    if (ref != body.end()) {
        if (!ref->is_string()) {
            send.error = "client_ref must be a text";
            return false;
        }
        send.clientRef = *ref;
        body.erase(ref);
    }
    send.body = body.dump();
    return true;
}

nlohmann::json SendQueuedPayload(const nlohmann::json& clientRef, std::int64_t id,
                                 const std::string& state) {
    return nlohmann::json{{"client_ref", clientRef}, {"id", id}, {"state", state}};
}

nlohmann::json SendErrorPayload(const nlohmann::json& clientRef, const std::string& error) {
    return nlohmann::json{{"client_ref", clientRef}, {"error", error}};
}

std::vector<std::pair<std::string, nlohmann::json>> DiscoveryConfigs(
    const MqttTopics& topics, const std::string& clientId, const std::vector<std::string>& modems) {
    const std::string node = DiscoveryId(clientId);
    const nlohmann::json device{{"identifiers", nlohmann::json::array({node})},
                                {"name", clientId},
                                {"manufacturer", "atsms"},
                                {"model", "atsmsd"}};
    auto sensor = [&](const std::string& object, nlohmann::json config) {
        config["unique_id"] = node + "_" + object;
        config["availability_topic"] = topics.Status();
        config["payload_available"] = "online";
        config["payload_not_available"] = "offline";
        config["device"] = device;
        return std::make_pair(
            std::string(kDiscoveryPrefix) + "/sensor/" + node + "/" + object + "/config", config);
    };
    std::vector<std::pair<std::string, nlohmann::json>> configs;
    for (const std::string& modem : modems) {
        // AT+CSQ's 0 to 31 (99: not known, shown as nothing).
        configs.push_back(sensor(DiscoveryId(modem) + "_signal",
                                 {{"name", modem + " signal"},
                                  {"state_topic", topics.Modem(modem)},
                                  {"value_template",
                                   "{{ value_json.signal if value_json.signal is not none and "
                                   "value_json.signal != 99 else none }}"},
                                  {"state_class", "measurement"},
                                  {"icon", "mdi:signal"}}));
    }
    // Home Assistant keeps a state of at most 255 characters; the whole message is among
    // the attributes.
    configs.push_back(sensor("last_message", {{"name", "Last received SMS"},
                                              {"state_topic", topics.Inbox()},
                                              {"value_template", "{{ value_json.text[:255] }}"},
                                              {"json_attributes_topic", topics.Inbox()},
                                              {"icon", "mdi:message-text"}}));
    return configs;
}

}  // namespace atsms::smsd
