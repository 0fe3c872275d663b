// The service's configuration, read from a TOML file. Every key is checked: an unknown key,
// a value of the wrong type or out of range is refused with a message that names the key.
#ifndef ATSMS_SMSD_CONFIG_H
#define ATSMS_SMSD_CONFIG_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atsmsd/Store.h"

namespace atsms::smsd {

// One [[modem]] table: where it is, how to unlock it, and the defaults of the send options
// for messages it sends.
struct ModemConfig {
    std::string port;
    // What the API and the records call it: unique, by default the port's file name.
    std::string name;
    ModemLimits limits;
    int baud = 9600;
    std::string pinFile;  // empty: no PIN
    std::string smsc;     // empty: the modem's own
    bool statusReport = false;
    bool flash = false;
    int validityMinutes = 0;  // 0: none, the longest
    bool rejectDuplicates = false;
    int encoding = 0;  // atsms::SMS_ENCODING_...
    std::int64_t pollMs = 2000;
    // The USSD code that asks for the SIM's balance ("*100#"), run every balanceIntervalMs;
    // empty: none.
    std::string balanceCode;
    std::int64_t balanceIntervalMs = 24 * 3600 * 1000;
};

// [mqtt]: the bridge to an MQTT broker; off while url is empty.
struct MqttConfig {
    std::string url;     // mqtt://host[:port] or mqtts://host[:port]
    std::string host;    // from url
    int port = 1883;     // from url: 1883, or 8883 for mqtts
    bool tls = false;    // mqtts
    std::string caFile;  // the CA certificates of mqtts (empty: the system's)
    std::string username;
    std::string passwordFile;  // its first line is the password
    std::string clientId;      // empty: "atsmsd-" and the host name
    std::string topic = "atsms";
    bool discovery = false;  // Home Assistant's discovery topics
};

struct Config {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;
    std::string tokenFile;
    std::size_t maxBodyBytes = 64 * 1024;
    std::string databasePath;
    // [database] url: a PostgreSQL server shared with other services, instead of the file;
    // instance names this service there (empty: the machine's host name).
    std::string databaseUrl;
    std::string instance;
    // Errors that may pass: this many attempts in all, the first pause retryDelayMs, doubled
    // each time up to retryMaxDelayMs.
    int attempts = 5;
    std::int64_t retryDelayMs = 10'000;
    std::int64_t retryMaxDelayMs = 600'000;
    // Hooks per received message: a program with its arguments (no shell), a URL to POST to.
    std::vector<std::string> execCommand;
    std::string webhookUrl;
    bool webhookRemote = false;
    std::int64_t webhookTimeoutMs = 10'000;
    // [web] enabled: the console at / on the API's address.
    bool webEnabled = true;
    // [metrics] token: whether GET /metrics needs the API's token; listen: its own address
    // instead of the API's (metricsHost empty while it has none).
    bool metricsToken = true;
    std::string metricsHost;
    int metricsPort = 0;
    std::vector<ModemConfig> modems;
    // [[route]]: numbers by prefix to some of the modems.
    std::vector<Route> routes;
    MqttConfig mqtt;
};

// The file name of a port: "ttyUSB0" for "/dev/ttyUSB0".
std::string PortFileName(const std::string& port);

// Whether text can name a modem: 1 to 64 letters, digits, ".", "_" and "-" (it goes into
// URLs as it is).
bool IsModemName(const std::string& text);

// Parses the text of a configuration file named source (for messages); the database lies in
// stateDirectory unless [database] path says otherwise. False with the message in error.
bool ParseConfig(std::string_view text, const std::string& source,
                 const std::string& stateDirectory, Config& config, std::string& error);

// The largest configuration file read.
constexpr std::size_t kMaxConfigBytes = 1024 * 1024;

// Reads (at most kMaxConfigBytes) and parses the file.
bool LoadConfig(const std::string& path, const std::string& stateDirectory, Config& config,
                std::string& error);

// Whether host names this machine only: localhost, 127.0.0.0/8, ::1.
bool IsLoopbackHost(const std::string& host);

// Splits "host:port" or "[v6]:port"; false when either part is missing or the port is no
// number from 0 to 65535.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace atsms::smsd

#endif
