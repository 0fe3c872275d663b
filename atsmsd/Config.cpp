#include "atsmsd/Config.h"

#include <toml++/toml.h>

#include <array>
#include <fstream>
#include <set>
#include <sstream>

#include "atsmsd/Duration.h"
#include "atsmsd/MessageRequest.h"
#include "atsmsd/MqttFormat.h"
#include "pdu/UssdText.h"

namespace atsms::smsd {

namespace {

constexpr std::array<int, 11> kLineSpeeds = {1200,  2400,   4800,   9600,   19200, 38400,
                                             57600, 115200, 230400, 460800, 921600};

// Reads the keys of one table, each at most once, and tells which were left unread.
class CTableReader {
public:
    CTableReader(const toml::table& table, std::string prefix, std::string& error)
        : m_table(table), m_strPrefix(std::move(prefix)), m_strError(error) {}

    std::string Key(const std::string& name) const { return m_strPrefix + name; }
    // A key read by other means.
    void Known(const std::string& name) { m_read.insert(name); }

    bool Fail(const std::string& name, const std::string& problem) {
        m_strError = Key(name) + ": " + problem;
        return false;
    }

    bool String(const std::string& name, std::string& out) {
        m_read.insert(name);
        const toml::node* node = m_table.get(name);
        if (node == nullptr) {
            return true;
        }
        const std::optional<std::string> value = node->value_exact<std::string>();
        if (!value) {
            return Fail(name, "must be a text in quotes");
        }
        out = *value;
        return true;
    }

    bool Bool(const std::string& name, bool& out) {
        m_read.insert(name);
        const toml::node* node = m_table.get(name);
        if (node == nullptr) {
            return true;
        }
        const std::optional<bool> value = node->value_exact<bool>();
        if (!value) {
            return Fail(name, "must be true or false");
        }
        out = *value;
        return true;
    }

    bool Integer(const std::string& name, std::int64_t lowest, std::int64_t highest,
                 std::int64_t& out) {
        m_read.insert(name);
        const toml::node* node = m_table.get(name);
        if (node == nullptr) {
            return true;
        }
        const std::optional<std::int64_t> value = node->value_exact<std::int64_t>();
        if (!value || *value < lowest || *value > highest) {
            return Fail(name, "must be a whole number from " + std::to_string(lowest) + " to " +
                                  std::to_string(highest));
        }
        out = *value;
        return true;
    }

    // A duration text ("30s", "5m") or a number of seconds.
    bool Duration(const std::string& name, std::int64_t lowestSeconds, std::int64_t& outMs) {
        m_read.insert(name);
        const toml::node* node = m_table.get(name);
        if (node == nullptr) {
            return true;
        }
        std::int64_t seconds = 0;
        const std::optional<std::int64_t> number = node->value_exact<std::int64_t>();
        const std::optional<std::string> text = node->value_exact<std::string>();
        // A number of seconds has the bound of a text, so that the milliseconds fit.
        const bool parsed = number ? (seconds = *number) >= 0 && seconds <= kLongestDurationSeconds
                                   : text && ParseDuration(*text, seconds);
        if (!parsed || seconds < lowestSeconds) {
            return Fail(name,
                        "must be a duration such as \"30s\", \"5m\", \"2h\" or \"1d\"" +
                            (lowestSeconds > 0 ? ", at least " + std::to_string(lowestSeconds) + "s"
                                               : std::string()));
        }
        outMs = seconds * 1000;
        return true;
    }

    // Fails on the first key that no reader asked for.
    bool NoOtherKeys() {
        for (const auto& entry : m_table) {
            const std::string name(entry.first.str());
            if (m_read.count(name) == 0) {
                return Fail(name, "unknown key");
            }
        }
        return true;
    }

private:
    const toml::table& m_table;
    std::string m_strPrefix;
    std::string& m_strError;
    std::set<std::string> m_read;
};

const toml::table* SubTable(const toml::table& root, const std::string& name, std::string& error,
                            bool& ok) {
    const toml::node* node = root.get(name);
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->is_table()) {
        error = name + ": must be a table ([" + name + "])";
        ok = false;
        return nullptr;
    }
    return node->as_table();
}

bool ParseApi(const toml::table& table, Config& config, std::string& error) {
    CTableReader reader(table, "api.", error);
    std::string listen;
    std::int64_t maxBody = static_cast<std::int64_t>(config.maxBodyBytes);
    if (!reader.String("listen", listen) || !reader.String("token_file", config.tokenFile) ||
        !reader.Integer("max_body", 256, 16 * 1024 * 1024, maxBody) || !reader.NoOtherKeys()) {
        return false;
    }
    config.maxBodyBytes = static_cast<std::size_t>(maxBody);
    if (!listen.empty() && !ParseListenAddress(listen, config.listenHost, config.listenPort)) {
        return reader.Fail("listen", "must be \"HOST:PORT\", such as \"127.0.0.1:8080\"");
    }
    return true;
}

bool ParseMqtt(const toml::table& table, MqttConfig& mqtt, std::string& error) {
    CTableReader reader(table, "mqtt.", error);
    mqtt.url = "mqtt://127.0.0.1:1883";
    if (!reader.String("url", mqtt.url) || !reader.String("ca_file", mqtt.caFile) ||
        !reader.String("username", mqtt.username) ||
        !reader.String("password_file", mqtt.passwordFile) ||
        !reader.String("client_id", mqtt.clientId) || !reader.String("topic", mqtt.topic) ||
        !reader.Bool("discovery", mqtt.discovery) || !reader.NoOtherKeys()) {
        return false;
    }
    if (!ParseMqttUrl(mqtt.url, mqtt.host, mqtt.port, mqtt.tls)) {
        return reader.Fail("url", "must be \"mqtt://HOST[:PORT]\" or \"mqtts://HOST[:PORT]\"");
    }
    if (!mqtt.caFile.empty() && !mqtt.tls) {
        return reader.Fail("ca_file", "only goes with an mqtts:// url");
    }
    if (!mqtt.passwordFile.empty() && mqtt.username.empty()) {
        return reader.Fail("password_file", "needs a username");
    }
    if (!IsMqttBaseTopic(mqtt.topic)) {
        return reader.Fail("topic", "must be a topic without \"+\", \"#\" or an empty level");
    }
    // The protocol's limit on a client identifier is in bytes of UTF-8; brokers take 23 at
    // least, mosquitto 65535.
    if (mqtt.clientId.size() > 65535) {
        return reader.Fail("client_id", "is longer than 65535 bytes");
    }
    return true;
}

bool ParseWeb(const toml::table& table, Config& config, std::string& error) {
    CTableReader reader(table, "web.", error);
    return reader.Bool("enabled", config.webEnabled) && reader.NoOtherKeys();
}

bool ParseMetrics(const toml::table& table, Config& config, std::string& error) {
    CTableReader reader(table, "metrics.", error);
    std::string listen;
    if (!reader.Bool("token", config.metricsToken) || !reader.String("listen", listen) ||
        !reader.NoOtherKeys()) {
        return false;
    }
    if (table.get("listen") != nullptr &&
        !ParseListenAddress(listen, config.metricsHost, config.metricsPort)) {
        return reader.Fail("listen", "must be \"HOST:PORT\", such as \"127.0.0.1:9110\"");
    }
    return true;
}

bool ParseQueue(const toml::table& table, Config& config, std::string& error) {
    CTableReader reader(table, "queue.", error);
    std::int64_t attempts = config.attempts;
    if (!reader.Integer("attempts", 1, 100, attempts) ||
        !reader.Duration("retry_delay", 1, config.retryDelayMs) ||
        !reader.Duration("retry_max_delay", 1, config.retryMaxDelayMs) || !reader.NoOtherKeys()) {
        return false;
    }
    config.attempts = static_cast<int>(attempts);
    if (config.retryMaxDelayMs < config.retryDelayMs) {
        return reader.Fail("retry_max_delay", "must not be shorter than queue.retry_delay");
    }
    return true;
}

bool ParseHooks(const toml::table& table, Config& config, std::string& error) {
    CTableReader reader(table, "hooks.", error);
    const toml::node* exec = table.get("exec");
    if (exec != nullptr) {
        if (const toml::array* words = exec->as_array()) {
            for (const toml::node& word : *words) {
                const std::optional<std::string> text = word.value_exact<std::string>();
                if (!text || text->empty()) {
                    return reader.Fail("exec",
                                       "must be a list of texts: the program and its "
                                       "arguments");
                }
                config.execCommand.push_back(*text);
            }
        } else if (const std::optional<std::string> program = exec->value_exact<std::string>()) {
            config.execCommand.push_back(*program);
        }
        if (config.execCommand.empty() || config.execCommand.front().empty()) {
            return reader.Fail("exec", "must name a program: \"PATH\" or [\"PATH\", \"ARG\"]");
        }
    }
    reader.Known("exec");
    if (!reader.String("webhook", config.webhookUrl) ||
        !reader.Bool("webhook_remote", config.webhookRemote) ||
        !reader.Duration("webhook_timeout", 1, config.webhookTimeoutMs) || !reader.NoOtherKeys()) {
        return false;
    }
    if (config.webhookUrl.empty()) {
        return true;
    }
    const std::string http = "http://";
    const std::string https = "https://";
    const bool plain = config.webhookUrl.compare(0, http.size(), http) == 0;
    if (!plain && config.webhookUrl.compare(0, https.size(), https) != 0) {
        return reader.Fail("webhook", "must be an http:// or https:// URL");
    }
    std::string host = config.webhookUrl.substr(plain ? http.size() : https.size());
    host = host.substr(0, host.find('/'));
    if (!host.empty() && host.front() == '[') {
        host = host.substr(1, host.find(']') - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) {
        return reader.Fail("webhook", "has no host");
    }
    if (plain && !config.webhookRemote && !IsLoopbackHost(host)) {
        return reader.Fail("webhook",
                           "plain http goes only to this machine (127.0.0.1, ::1, "
                           "localhost) unless hooks.webhook_remote = true");
    }
    return true;
}

bool ParseModem(const toml::table& table, std::size_t index, ModemConfig& modem,
                std::string& error) {
    CTableReader reader(table, "modem[" + std::to_string(index + 1) + "].", error);
    std::int64_t baud = modem.baud;
    std::int64_t validityMs = 0;
    std::string encoding = "auto";
    std::int64_t perHour = 0;
    std::int64_t perDay = 0;
    std::int64_t perMonth = 0;
    if (!reader.String("port", modem.port) || !reader.Integer("baud", 1, 4'000'000, baud) ||
        !reader.String("pin_file", modem.pinFile) || !reader.String("smsc", modem.smsc) ||
        !reader.Bool("status_report", modem.statusReport) || !reader.Bool("flash", modem.flash) ||
        !reader.Duration("validity", 0, validityMs) ||
        !reader.Bool("reject_duplicates", modem.rejectDuplicates) ||
        !reader.String("encoding", encoding) ||
        !reader.Duration("poll_interval", 0, modem.pollMs) || !reader.String("name", modem.name) ||
        !reader.Duration("min_interval", 0, modem.limits.minIntervalMs) ||
        !reader.Integer("max_per_hour", 1, 1'000'000, perHour) ||
        !reader.Integer("max_per_day", 1, 1'000'000, perDay) ||
        !reader.Integer("max_per_month", 1, 10'000'000, perMonth) ||
        !reader.String("balance_code", modem.balanceCode) ||
        !reader.Duration("balance_interval", 60, modem.balanceIntervalMs) ||
        !reader.NoOtherKeys()) {
        return false;
    }
    if (!modem.balanceCode.empty() && !IsUssdCode(modem.balanceCode)) {
        return reader.Fail("balance_code", "must be a USSD code: 1 to 182 of 0-9 * # +");
    }
    modem.limits.maxPerHour = static_cast<int>(perHour);
    modem.limits.maxPerDay = static_cast<int>(perDay);
    modem.limits.maxPerMonth = static_cast<int>(perMonth);
    if (modem.port.empty()) {
        return reader.Fail("port", "is required: the modem's device, such as \"/dev/ttyUSB0\"");
    }
    const bool named = !modem.name.empty();
    if (!named) {
        modem.name = PortFileName(modem.port);
    }
    if (!IsModemName(modem.name)) {
        return reader.Fail(named ? "name" : "port",
                           named ? "must be 1 to 64 letters, digits, \".\", \"_\" or \"-\""
                                 : "has a file name that cannot name the modem: give it a name");
    }
    bool known = false;
    for (int speed : kLineSpeeds) {
        known = known || speed == baud;
    }
    if (!known) {
        return reader.Fail("baud",
                           "must be a serial line speed (1200 to 921600, such as 9600 "
                           "or 115200)");
    }
    modem.baud = static_cast<int>(baud);
    // One rule with the tool and the API: up to 63 weeks, rounded up to the next period the
    // message can carry (5 minutes at least) when it is encoded.
    if (validityMs > std::int64_t{kLongestValidityMinutes} * 60'000) {
        return reader.Fail("validity",
                           "must be at most 63w (a shorter one than 5m is rounded up to 5m)");
    }
    modem.validityMinutes = MinutesRoundedUp(validityMs / 1000);
    if (encoding == "auto") {
        modem.encoding = 0;
    } else if (encoding == "gsm7") {
        modem.encoding = 1;
    } else if (encoding == "ucs2") {
        modem.encoding = 2;
    } else {
        return reader.Fail("encoding", "must be \"auto\", \"gsm7\" or \"ucs2\"");
    }
    // The service centre's number takes 1 to 20 digits; "+" alone would fail every connect.
    if (table.get("smsc") != nullptr && !IsDestinationNumber(modem.smsc)) {
        return reader.Fail("smsc",
                           "must be a number of 1 to 20 digits, a + in front for an "
                           "international one, such as \"+491710760000\"");
    }
    return true;
}

bool ParseRoute(const toml::table& table, std::size_t index, const std::vector<ModemConfig>& modems,
                Route& route, std::string& error) {
    CTableReader reader(table, "route[" + std::to_string(index + 1) + "].", error);
    reader.Known("modems");
    if (!reader.String("prefix", route.prefix) || !reader.NoOtherKeys()) {
        return false;
    }
    if (route.prefix.empty()) {
        return reader.Fail("prefix", "is required: the start of the numbers, such as \"+44\"");
    }
    const toml::array* names =
        table.get("modems") != nullptr ? table.get("modems")->as_array() : nullptr;
    if (names == nullptr || names->empty()) {
        return reader.Fail("modems", "must list the names of modems, such as [\"a\", \"b\"]");
    }
    for (const toml::node& node : *names) {
        const std::optional<std::string> name = node.value_exact<std::string>();
        bool known = false;
        for (const ModemConfig& modem : modems) {
            known = known || (name && modem.name == *name);
        }
        if (!known) {
            return reader.Fail("modems", (name ? *name : std::string("a value")) +
                                             " is not the name of a [[modem]]");
        }
        route.modems.push_back(*name);
    }
    return true;
}

}  // namespace

std::string PortFileName(const std::string& port) {
    const std::size_t slash = port.rfind('/');
    return slash == std::string::npos ? port : port.substr(slash + 1);
}

bool IsModemName(const std::string& text) {
    if (text.empty() || text.size() > 64) {
        return false;
    }
    for (char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    // 127.X.Y.Z in four decimal numbers to 255 each: "127.0.0.1.example.com" is a name
    // that any server may carry.
    if (host.compare(0, 4, "127.") != 0) {
        return false;
    }
    int numbers = 1;
    int value = 0;
    std::size_t digits = 0;
    for (std::size_t i = 4; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            if (digits == 0 || ++numbers > 4) {
                return false;
            }
            value = 0;
            digits = 0;
        } else if (host[i] >= '0' && host[i] <= '9' && digits < 3) {
            value = value * 10 + (host[i] - '0');
            ++digits;
            if (value > 255) {
                return false;
            }
        } else {
            return false;
        }
    }
    return numbers == 4;
}

bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
    std::string hostPart;
    std::string portPart;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return false;
        }
        hostPart = text.substr(1, close - 1);
        portPart = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos) {
            return false;
        }
        hostPart = text.substr(0, colon);
        portPart = text.substr(colon + 1);
    }
    if (hostPart.empty() || portPart.empty() || portPart.size() > 5) {
        return false;
    }
    int number = 0;
    for (char c : portPart) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    if (number > 65535) {
        return false;
    }
    host = hostPart;
    port = number;
    return true;
}

bool ParseConfig(std::string_view text, const std::string& source,
                 const std::string& stateDirectory, Config& config, std::string& error) {
    config = Config{};
    toml::table root;
    try {
        root = toml::parse(text, source);
    } catch (const toml::parse_error& parseError) {
        std::ostringstream message;
        message << source << ":" << parseError.source().begin.line << ": "
                << parseError.description();
        error = message.str();
        return false;
    }
    const std::string prefix = source + ": ";
    bool ok = true;
    for (const auto& entry : root) {
        const std::string name(entry.first.str());
        if (name != "api" && name != "database" && name != "queue" && name != "hooks" &&
            name != "web" && name != "metrics" && name != "modem" && name != "route" &&
            name != "mqtt") {
            error = prefix + name +
                    ": unknown key (the tables are [api], [database], [queue], "
                    "[hooks], [web], [metrics], [mqtt], [[modem]] and [[route]])";
            return false;
        }
    }
    const toml::table* api = SubTable(root, "api", error, ok);
    const toml::table* database = SubTable(root, "database", error, ok);
    const toml::table* queue = SubTable(root, "queue", error, ok);
    const toml::table* hooks = SubTable(root, "hooks", error, ok);
    const toml::table* web = SubTable(root, "web", error, ok);
    const toml::table* mqtt = SubTable(root, "mqtt", error, ok);
    const toml::table* metrics = SubTable(root, "metrics", error, ok);
    if (!ok) {
        error = prefix + error;
        return false;
    }
    std::string problem;
    if ((api != nullptr && !ParseApi(*api, config, problem)) ||
        (queue != nullptr && !ParseQueue(*queue, config, problem)) ||
        (hooks != nullptr && !ParseHooks(*hooks, config, problem)) ||
        (web != nullptr && !ParseWeb(*web, config, problem)) ||
        (mqtt != nullptr && !ParseMqtt(*mqtt, config.mqtt, problem)) ||
        (metrics != nullptr && !ParseMetrics(*metrics, config, problem))) {
        error = prefix + problem;
        return false;
    }
    if (database != nullptr) {
        CTableReader reader(*database, "database.", problem);
        if (!reader.String("path", config.databasePath) ||
            !reader.String("url", config.databaseUrl) ||
            !reader.String("instance", config.instance) || !reader.NoOtherKeys()) {
            error = prefix + problem;
            return false;
        }
        // An empty path would silently mean the default file.
        if (database->get("path") != nullptr && config.databasePath.empty()) {
            error = prefix + "database.path: is empty; leave the key out for the default file";
            return false;
        }
        if (!config.databaseUrl.empty() && !config.databasePath.empty()) {
            error = prefix + "database.url: names a server, database.path a file: give one";
            return false;
        }
        if (!config.databaseUrl.empty() &&
            config.databaseUrl.compare(0, 13, "postgresql://") != 0 &&
            config.databaseUrl.compare(0, 11, "postgres://") != 0) {
            error = prefix + "database.url: must be a PostgreSQL URL, \"postgresql://...\"";
            return false;
        }
        if (!config.instance.empty() && config.databaseUrl.empty()) {
            error = prefix + "database.instance: only goes with database.url";
            return false;
        }
    }
    if (config.databasePath.empty() && config.databaseUrl.empty()) {
        config.databasePath = stateDirectory + "/atsmsd.db";
    }
    if (config.tokenFile.empty()) {
        error = prefix + "api.token_file: is required: a file whose first line is the token";
        return false;
    }
    if (const toml::node* modems = root.get("modem")) {
        const toml::array* list = modems->as_array();
        if (list == nullptr || !list->is_array_of_tables()) {
            error = prefix + "modem: must be tables, one [[modem]] per modem";
            return false;
        }
        std::set<std::string> ports;
        std::set<std::string> names;
        for (std::size_t i = 0; i < list->size(); ++i) {
            ModemConfig modem;
            if (!ParseModem(*list->get(i)->as_table(), i, modem, problem)) {
                error = prefix + problem;
                return false;
            }
            if (!ports.insert(modem.port).second) {
                error = prefix + "modem[" + std::to_string(i + 1) + "].port: " + modem.port +
                        " is named by an earlier [[modem]]";
                return false;
            }
            if (!names.insert(modem.name).second) {
                error = prefix + "modem[" + std::to_string(i + 1) + "].name: " + modem.name +
                        " is the name of an earlier [[modem]]" +
                        (list->get(i)->as_table()->get("name") == nullptr
                             ? " (the port's file name is the default: give each a name)"
                             : "");
                return false;
            }
            config.modems.push_back(modem);
        }
    }
    if (const toml::node* routes = root.get("route")) {
        const toml::array* list = routes->as_array();
        if (list == nullptr || !list->is_array_of_tables()) {
            error = prefix + "route: must be tables, one [[route]] per prefix";
            return false;
        }
        std::set<std::string> prefixes;
        for (std::size_t i = 0; i < list->size(); ++i) {
            Route route;
            if (!ParseRoute(*list->get(i)->as_table(), i, config.modems, route, problem)) {
                error = prefix + problem;
                return false;
            }
            if (!prefixes.insert(route.prefix).second) {
                error = prefix + "route[" + std::to_string(i + 1) + "].prefix: " + route.prefix +
                        " is the prefix of an earlier [[route]]";
                return false;
            }
            config.routes.push_back(route);
        }
    }
    return true;
}

bool LoadConfig(const std::string& path, const std::string& stateDirectory, Config& config,
                std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    // Read with a limit: a device such as /dev/zero never ends.
    std::string text(kMaxConfigBytes + 1, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxConfigBytes) {
        error = path + ": larger than " + std::to_string(kMaxConfigBytes) +
                " bytes, so no configuration file";
        return false;
    }
    return ParseConfig(text, path, stateDirectory, config, error);
}

}  // namespace atsms::smsd
