// The bridge to an MQTT broker (libmosquitto): the service's news published, QoS 1 (each
// received message, each state of an outgoing one, each modem's status retained, the
// service's availability retained with "offline" as the last will), and messages to send
// taken from <topic>/send as POST /v1/messages takes them. A received message is the
// bridge's hook in the store's outbox: it leaves the outbox only when the broker has
// acknowledged it (PUBACK), and what was not acknowledged is published again after each
// reconnection.
//
// A network thread keeps the connection (and connects again, from 1 s up to 30 s apart);
// the client's callbacks, which run on it, only hand over to the bridge's thread, which
// does the store's work, so that neither waits on the other's locks.
#ifndef ATSMS_SMSD_MQTT_BRIDGE_H
#define ATSMS_SMSD_MQTT_BRIDGE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "atsmsd/Config.h"
#include "atsmsd/DatabaseCondition.h"
#include "atsmsd/EventHub.h"
#include "atsmsd/Log.h"
#include "atsmsd/Metrics.h"
#include "atsmsd/MqttFormat.h"
#include "atsmsd/Store.h"

struct mosquitto;
struct mosquitto_message;

namespace atsms::smsd {

class CMqttBridge {
public:
    // config.clientId set (the default filled in); isModem tells whether a modem of that name
    // exists; modems are the names for the discovery topics.
    CMqttBridge(MqttConfig config, std::string password, IStore& store, CEventHub& hub, CLog& log,
                std::function<bool(const std::string&)> isModem, std::vector<std::string> modems);
    ~CMqttBridge();
    CMqttBridge(const CMqttBridge&) = delete;
    CMqttBridge& operator=(const CMqttBridge&) = delete;

    // Before Start: where received messages the broker did not take are counted.
    void SetMetrics(CMetrics* metrics) { m_pMetrics = metrics; }
    // The first status of each modem (ModemJson), published once connected.
    void SetModemStatus(const std::string& name, const std::string& json);

    // Starts connecting (a broker that is not there yet is tried again). False with the
    // cause in error when the client cannot be set up (the TLS files, the library). The hub
    // must be closed before the bridge goes, as it holds the bridge's watcher.
    bool Start(std::string& error);
    // Publishes "offline", waits a moment for the broker to take it, and disconnects.
    void Stop();

private:
    static void OnConnect(mosquitto* client, void* self, int result);
    static void OnDisconnect(mosquitto* client, void* self, int result);
    static void OnPublish(mosquitto* client, void* self, int mid);
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);

    // The connection: the client's loop, and the attempts to connect again.
    void Network();
    void Work();
    // Once per connection, on the bridge's thread: the retained statuses and discovery again,
    // and every unacknowledged received message.
    void BeginSession();
    void HandleEvent(const Event& event);
    void HandleSend(const std::string& payload);
    void PublishInbox();
    // QoS 1; the message id, or -1 when the client refused it (not connected).
    int Publish(const std::string& topic, const std::string& payload, bool retain);
    void CountFailure(int count);
    // Logs a connection problem once until it changes or the connection is made.
    void ConnectionProblem(const std::string& problem);

    MqttConfig m_config;
    std::string m_strPassword;
    MqttTopics m_topics;
    IStore& m_store;
    CEventHub& m_hub;
    CLog& m_log;
    std::function<bool(const std::string&)> m_isModem;
    std::vector<std::string> m_modems;
    CDatabaseCondition m_database;
    CMetrics* m_pMetrics = nullptr;
    mosquitto* m_pClient = nullptr;
    std::thread m_thread;
    std::thread m_network;

    // Handed over to the bridge's thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStopping = false;
    bool m_bNetworkStopping = false;
    std::condition_variable m_networkWake;
    bool m_bDirty = false;
    bool m_bConnected = false;
    std::uint64_t m_nSession = 0;  // counts the connections made
    std::deque<Event> m_events;
    std::deque<std::string> m_sends;
    std::vector<int> m_acks;
    std::string m_strProblem;  // the last connection problem logged
    std::condition_variable m_acked;
    int m_nOfflineMid = -1;
    bool m_bOfflineAcked = false;

    // The bridge's thread's own.
    std::uint64_t m_nSeenSession = 0;
    bool m_bOnline = false;                  // connected, as this round of work saw it
    std::map<int, std::int64_t> m_inflight;  // message id -> inbox id
    std::int64_t m_llInboxCursor = 0;        // the last inbox id published this connection
    std::map<std::string, std::string> m_modemStatus;           // name -> last JSON
    std::deque<std::pair<std::string, std::string>> m_backlog;  // states while disconnected
};

}  // namespace atsms::smsd

#endif
