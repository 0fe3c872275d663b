#include "atsmsd/MqttBridge.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "atsmsd/ApiJson.h"
#include "atsmsd/MessageIntake.h"
#include "atsmsd/Time.h"

namespace atsms::smsd {

namespace {

constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;
// Received messages in flight at a time; the others wait in the store.
constexpr std::size_t kMostInflight = 100;
// State changes kept while the broker is away; older ones are dropped first.
constexpr std::size_t kMostBacklog = 1000;
constexpr std::int64_t kOfflineWaitMs = 2000;
constexpr std::int64_t kIdleWaitMs = 10'000;
// The network thread's wait for the socket (a publish from another thread wakes it), and
// the pauses between connection attempts: doubled from 1 s up to 30 s.
constexpr int kLoopWaitMs = 1000;
constexpr std::int64_t kFirstReconnectMs = 1000;
constexpr std::int64_t kLastReconnectMs = 30'000;

// The library's global set-up, once in the process; never undone, as other clients may
// still use it.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

CMqttBridge::CMqttBridge(MqttConfig config, std::string password, IStore& store, CEventHub& hub,
                         CLog& log, std::function<bool(const std::string&)> isModem,
                         std::vector<std::string> modems)
    : m_config(std::move(config)),
      m_strPassword(std::move(password)),
      m_topics{m_config.topic},
      m_store(store),
      m_hub(hub),
      m_log(log),
      m_isModem(std::move(isModem)),
      m_modems(std::move(modems)),
      m_database(log) {}

CMqttBridge::~CMqttBridge() {
    Stop();
}

void CMqttBridge::SetModemStatus(const std::string& name, const std::string& json) {
    m_modemStatus[name] = json;
}

bool CMqttBridge::Start(std::string& error) {
    InitLibrary();
    m_pClient = mosquitto_new(m_config.clientId.c_str(), true, this);
    if (m_pClient == nullptr) {
        error = "the MQTT client cannot be made";
        return false;
    }
    const std::string offline = "offline";
    int result = mosquitto_will_set(m_pClient, m_topics.Status().c_str(),
                                    static_cast<int>(offline.size()), offline.data(), kQos, true);
    if (result == MOSQ_ERR_SUCCESS && !m_config.username.empty()) {
        result = mosquitto_username_pw_set(
            m_pClient, m_config.username.c_str(),
            m_config.passwordFile.empty() ? nullptr : m_strPassword.c_str());
    }
    if (result == MOSQ_ERR_SUCCESS && m_config.tls) {
        // Without ca_file, the system's certificates.
        result = mosquitto_tls_set(
            m_pClient, m_config.caFile.empty() ? nullptr : m_config.caFile.c_str(),
            m_config.caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
    }
    if (result != MOSQ_ERR_SUCCESS) {
        error = std::string("the MQTT client cannot be set up: ") + mosquitto_strerror(result);
        mosquitto_destroy(m_pClient);
        m_pClient = nullptr;
        return false;
    }
    // The bridge's network thread runs the client's loop (not mosquitto_loop_start, whose
    // thread gives up for good when the first connection fails or a TLS handshake does).
    mosquitto_threaded_set(m_pClient, true);
    mosquitto_connect_callback_set(m_pClient, &CMqttBridge::OnConnect);
    mosquitto_disconnect_callback_set(m_pClient, &CMqttBridge::OnDisconnect);
    mosquitto_publish_callback_set(m_pClient, &CMqttBridge::OnPublish);
    mosquitto_message_callback_set(m_pClient, &CMqttBridge::OnMessage);

    const bool watching = m_hub.Watch([this](const Event& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopping) {
            return false;
        }
        if (!event.type.empty()) {
            m_events.push_back(event);
            m_bDirty = true;
            m_wake.notify_one();
        }
        return true;
    });
    if (!watching) {
        // Taken before the API's streams start, so only a hub already full comes here.
        m_log.Warning(
            "mqtt: the service's events cannot be watched; message states and modem "
            "statuses are not published");
    }
    m_log.Info("mqtt: connecting to " + m_config.host + ":" + std::to_string(m_config.port) +
               " as " + m_config.clientId + ", topics under " + m_config.topic);
    m_thread = std::thread([this] { Work(); });
    m_network = std::thread([this] { Network(); });
    return true;
}

void CMqttBridge::Network() {
    std::int64_t delayMs = kFirstReconnectMs;
    bool first = true;
    bool socket = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bNetworkStopping) {
        lock.unlock();
        int result = MOSQ_ERR_SUCCESS;
        if (!socket) {
            // A broker that is not there yet, or went, is tried again and again.
            result = first ? mosquitto_connect_async(m_pClient, m_config.host.c_str(),
                                                     m_config.port, kKeepAliveSeconds)
                           : mosquitto_reconnect_async(m_pClient);
            first = false;
            socket = result == MOSQ_ERR_SUCCESS;
        }
        if (socket) {
            result = mosquitto_loop(m_pClient, kLoopWaitMs, 1);
            socket = result == MOSQ_ERR_SUCCESS;
        }
        lock.lock();
        if (m_bConnected) {
            delayMs = kFirstReconnectMs;
        }
        if (!socket && !m_bNetworkStopping) {
            m_bConnected = false;
            const std::string problem = result == MOSQ_ERR_ERRNO       ? std::strerror(errno)
                                        : result == MOSQ_ERR_CONN_LOST ? "the connection was lost"
                                                                       : mosquitto_strerror(result);
            lock.unlock();
            ConnectionProblem(problem + "; trying again");
            lock.lock();
            m_networkWake.wait_for(lock, std::chrono::milliseconds(delayMs),
                                   [this] { return m_bNetworkStopping; });
            delayMs = std::min(delayMs * 2, kLastReconnectMs);
        }
    }
}

void CMqttBridge::Stop() {
    if (m_pClient == nullptr) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bStopping = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // A stop of the service is no loss of it: the broker is told, since a clean disconnect
    // sends no last will.
    const std::string offline = "offline";
    int mid = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_bConnected && mosquitto_publish(m_pClient, &mid, m_topics.Status().c_str(),
                                              static_cast<int>(offline.size()), offline.data(),
                                              kQos, true) == MOSQ_ERR_SUCCESS) {
            m_nOfflineMid = mid;
            m_acked.wait_for(lock, std::chrono::milliseconds(kOfflineWaitMs),
                             [this] { return m_bOfflineAcked || !m_bConnected; });
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bNetworkStopping = true;
        m_networkWake.notify_all();
    }
    mosquitto_disconnect(m_pClient);
    if (m_network.joinable()) {
        m_network.join();
    }
    mosquitto_destroy(m_pClient);
    m_pClient = nullptr;
}

void CMqttBridge::OnConnect(mosquitto* client, void* self, int result) {
    auto* bridge = static_cast<CMqttBridge*>(self);
    if (result != 0) {
        bridge->ConnectionProblem(std::string("the broker refused: ") +
                                  mosquitto_connack_string(result));
        return;
    }
    // Subscribed again on each connection: the session is a clean one.
    mosquitto_subscribe(client, nullptr, bridge->m_topics.Send().c_str(), kQos);
    const std::string online = "online";
    mosquitto_publish(client, nullptr, bridge->m_topics.Status().c_str(),
                      static_cast<int>(online.size()), online.data(), kQos, true);
    std::lock_guard<std::mutex> lock(bridge->m_mutex);
    bridge->m_bConnected = true;
    ++bridge->m_nSession;
    bridge->m_bDirty = true;
    bridge->m_strProblem.clear();
    bridge->m_wake.notify_one();
    bridge->m_log.Info("mqtt: connected to " + bridge->m_config.host + ":" +
                       std::to_string(bridge->m_config.port));
}

void CMqttBridge::OnDisconnect(mosquitto* /*client*/, void* self, int /*result*/) {
    auto* bridge = static_cast<CMqttBridge*>(self);
    std::lock_guard<std::mutex> lock(bridge->m_mutex);
    bridge->m_bConnected = false;
    bridge->m_acked.notify_all();
}

void CMqttBridge::OnPublish(mosquitto* /*client*/, void* self, int mid) {
    auto* bridge = static_cast<CMqttBridge*>(self);
    std::lock_guard<std::mutex> lock(bridge->m_mutex);
    if (mid == bridge->m_nOfflineMid) {
        bridge->m_bOfflineAcked = true;
        bridge->m_acked.notify_all();
    }
    bridge->m_acks.push_back(mid);
    bridge->m_bDirty = true;
    bridge->m_wake.notify_one();
}

void CMqttBridge::OnMessage(mosquitto* /*client*/, void* self, const mosquitto_message* message) {
    auto* bridge = static_cast<CMqttBridge*>(self);
    if (message->topic == nullptr || bridge->m_topics.Send() != message->topic) {
        return;
    }
    std::lock_guard<std::mutex> lock(bridge->m_mutex);
    bridge->m_sends.emplace_back(static_cast<const char*>(message->payload),
                                 static_cast<std::size_t>(message->payloadlen));
    bridge->m_bDirty = true;
    bridge->m_wake.notify_one();
}

void CMqttBridge::ConnectionProblem(const std::string& problem) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (problem == m_strProblem) {
            return;
        }
        m_strProblem = problem;
    }
    m_log.Warning("mqtt: " + m_config.host + ":" + std::to_string(m_config.port) + ": " + problem);
}

void CMqttBridge::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        // The wait's end is only a safety net: messages that went into the inbox without an
        // event of their own are still found.
        m_wake.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs),
                        [this] { return m_bStopping || m_bDirty; });
        if (m_bStopping) {
            return;
        }
        m_bDirty = false;
        std::deque<Event> events;
        events.swap(m_events);
        std::deque<std::string> sends;
        sends.swap(m_sends);
        std::vector<int> acks;
        acks.swap(m_acks);
        const bool connected = m_bConnected;
        m_bOnline = connected;
        const std::uint64_t session = m_nSession;
        lock.unlock();

        if (session != m_nSeenSession && connected) {
            m_nSeenSession = session;
            BeginSession();
        }
        for (int mid : acks) {
            const auto found = m_inflight.find(mid);
            if (found != m_inflight.end()) {
                m_store.SetHookDone(found->second, HookKind::Mqtt);
                m_inflight.erase(found);
            }
        }
        for (const std::string& payload : sends) {
            HandleSend(payload);
        }
        for (const Event& event : events) {
            HandleEvent(event);
        }
        if (connected) {
            PublishInbox();
        }
        lock.lock();
    }
}

void CMqttBridge::BeginSession() {
    // What was in flight on the lost connection may not have reached the broker.
    CountFailure(static_cast<int>(m_inflight.size()));
    m_inflight.clear();
    m_llInboxCursor = 0;
    for (const auto& status : m_modemStatus) {
        Publish(m_topics.Modem(status.first), status.second, true);
    }
    if (m_config.discovery) {
        for (const auto& config : DiscoveryConfigs(m_topics, m_config.clientId, m_modems)) {
            Publish(config.first, config.second.dump(), true);
        }
    }
    std::deque<std::pair<std::string, std::string>> backlog;
    backlog.swap(m_backlog);
    for (const auto& state : backlog) {
        Publish(state.first, state.second, false);
    }
}

void CMqttBridge::HandleEvent(const Event& event) {
    const nlohmann::json data = nlohmann::json::parse(event.data, nullptr, false);
    if (event.type == "message") {
        const std::optional<nlohmann::json> state = MessageStatePayload(data);
        if (!state) {
            return;
        }
        const std::string topic = m_topics.MessageState((*state)["id"].get<std::int64_t>());
        // While the broker is away they wait here, a bounded number, rather than in the
        // client's own queue, which has no bound.
        if (!m_bOnline || Publish(topic, state->dump(), false) < 0) {
            if (m_backlog.size() >= kMostBacklog) {
                m_backlog.pop_front();
            }
            m_backlog.emplace_back(topic, state->dump());
        }
    } else if (event.type == "modem" && data.is_object() && data.contains("name") &&
               data["name"].is_string()) {
        const std::string name = data["name"].get<std::string>();
        std::string& last = m_modemStatus[name];
        // The last one only is published after a reconnection.
        if (last != event.data) {
            last = event.data;
            if (m_bOnline) {
                Publish(m_topics.Modem(name), event.data, true);
            }
        }
    }
}

void CMqttBridge::HandleSend(const std::string& payload) {
    SendPayload send;
    nlohmann::json answer;
    if (!ParseSendPayload(payload, send)) {
        answer = SendErrorPayload(send.clientRef, send.error);
    } else {
        const std::string key = send.clientRef.is_string() ? send.clientRef.get<std::string>() : "";
        const Intake intake = TakeMessageRequest(
            m_store, send.body, send.clientRef.is_string() ? &key : nullptr, m_isModem, NowMs());
        if (intake.status == 503) {
            m_database.Failed("a message from MQTT could not be queued", m_store.GetLastError());
        } else if (intake.status == 200 || intake.status == 201) {
            m_database.Succeeded();
        }
        if (intake.status == 200 || intake.status == 201) {
            // A redelivery answers with the message's state now.
            const std::optional<Message> message =
                intake.status == 200 ? m_store.GetMessage(intake.id) : std::nullopt;
            answer = SendQueuedPayload(send.clientRef, intake.id,
                                       message ? MessageStateName(message->state) : "queued");
            if (intake.status == 201) {
                m_log.Info("message " + std::to_string(intake.id) + " queued for " +
                           intake.request.to + " " + m_log.Text(intake.request.text) + " (mqtt)");
            }
        } else {
            answer = SendErrorPayload(send.clientRef, intake.error);
        }
    }
    Publish(m_topics.SendResult(), answer.dump(), false);
}

void CMqttBridge::PublishInbox() {
    while (m_inflight.size() < kMostInflight) {
        const std::vector<InboxMessage> pending = m_store.ListMqttPending(
            m_llInboxCursor, static_cast<int>(kMostInflight - m_inflight.size()));
        if (pending.empty()) {
            return;
        }
        for (const InboxMessage& message : pending) {
            const int mid = Publish(m_topics.Inbox(), InboxJson(message).dump(), false);
            if (mid < 0) {
                // The connection went; the next one starts from the first unacknowledged.
                CountFailure(1);
                return;
            }
            m_inflight[mid] = message.id;
            m_llInboxCursor = message.id;
        }
    }
}

int CMqttBridge::Publish(const std::string& topic, const std::string& payload, bool retain) {
    int mid = 0;
    const int result =
        mosquitto_publish(m_pClient, &mid, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), kQos, retain);
    return result == MOSQ_ERR_SUCCESS ? mid : -1;
}

void CMqttBridge::CountFailure(int count) {
    if (m_pMetrics != nullptr && count > 0) {
        m_pMetrics->Add(kHookFailures, {{"hook", "mqtt"}}, count);
    }
}

}  // namespace atsms::smsd
