#include "atsmsd/Config.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

bool Parse(const std::string& text, Config& config, std::string& error) {
    return ParseConfig(text, "atsmsd.toml", "/var/lib/atsmsd", config, error);
}

TEST(ParseConfig, EveryKey) {
    const std::string text = R"(
[api]
listen = "[::1]:9090"
token_file = "/etc/atsmsd/token"
max_body = 4096

[database]
path = "/srv/sms.db"

[queue]
attempts = 3
retry_delay = "5s"
retry_max_delay = "1h"

[hooks]
exec = ["/usr/local/bin/on-sms", "--quiet"]
webhook = "http://127.0.0.1:9000/sms"
webhook_timeout = 3

[[modem]]
port = "/dev/ttyUSB0"
baud = 115200
pin_file = "/etc/atsmsd/pin"
smsc = "+491710760000"
status_report = true
flash = true
validity = "1d"
reject_duplicates = true
encoding = "ucs2"
poll_interval = "500s"

[[modem]]
port = "/dev/ttyUSB1"
)";
    Config config;
    std::string error;
    ASSERT_TRUE(Parse(text, config, error)) << error;
    EXPECT_EQ(config.listenHost, "::1");
    EXPECT_EQ(config.listenPort, 9090);
    EXPECT_EQ(config.tokenFile, "/etc/atsmsd/token");
    EXPECT_EQ(config.maxBodyBytes, 4096u);
    EXPECT_EQ(config.databasePath, "/srv/sms.db");
    EXPECT_EQ(config.attempts, 3);
    EXPECT_EQ(config.retryDelayMs, 5000);
    EXPECT_EQ(config.retryMaxDelayMs, 3'600'000);
    EXPECT_EQ(config.execCommand, (std::vector<std::string>{"/usr/local/bin/on-sms", "--quiet"}));
    EXPECT_EQ(config.webhookUrl, "http://127.0.0.1:9000/sms");
    EXPECT_EQ(config.webhookTimeoutMs, 3000);
    ASSERT_EQ(config.modems.size(), 2u);
    const ModemConfig& first = config.modems[0];
    EXPECT_EQ(first.port, "/dev/ttyUSB0");
    EXPECT_EQ(first.baud, 115200);
    EXPECT_EQ(first.pinFile, "/etc/atsmsd/pin");
    EXPECT_EQ(first.smsc, "+491710760000");
    EXPECT_TRUE(first.statusReport);
    EXPECT_TRUE(first.flash);
    EXPECT_EQ(first.validityMinutes, 24 * 60);
    EXPECT_TRUE(first.rejectDuplicates);
    EXPECT_EQ(first.encoding, 2);
    EXPECT_EQ(first.pollMs, 500'000);
    const ModemConfig& second = config.modems[1];
    EXPECT_EQ(second.baud, 9600);
    EXPECT_TRUE(second.pinFile.empty());
    EXPECT_FALSE(second.statusReport);
    EXPECT_EQ(second.validityMinutes, 0);
}

TEST(ParseConfig, Defaults) {
    Config config;
    std::string error;
    ASSERT_TRUE(Parse("[api]\ntoken_file = \"t\"\n", config, error)) << error;
    EXPECT_EQ(config.listenHost, "127.0.0.1");
    EXPECT_EQ(config.listenPort, 8080);
    EXPECT_EQ(config.databasePath, "/var/lib/atsmsd/atsmsd.db");
    EXPECT_TRUE(config.modems.empty());
    EXPECT_TRUE(config.execCommand.empty());
    EXPECT_TRUE(config.webEnabled);
}

TEST(ParseConfig, TheWebConsoleCanBeTurnedOff) {
    Config config;
    std::string error;
    ASSERT_TRUE(Parse("[api]\ntoken_file = \"t\"\n[web]\nenabled = false\n", config, error))
        << error;
    EXPECT_FALSE(config.webEnabled);
    EXPECT_FALSE(Parse("[api]\ntoken_file = \"t\"\n[web]\nenabled = \"no\"\n", config, error));
    EXPECT_NE(error.find("web.enabled"), std::string::npos) << error;
    EXPECT_FALSE(Parse("[api]\ntoken_file = \"t\"\n[web]\nport = 1\n", config, error));
    EXPECT_NE(error.find("web.port"), std::string::npos) << error;
}

TEST(ParseConfig, TheMqttBridge) {
    const std::string token = "[api]\ntoken_file = \"t\"\n";
    Config config;
    std::string error;
    ASSERT_TRUE(Parse(token, config, error)) << error;
    EXPECT_TRUE(config.mqtt.url.empty());
    // The table alone: the broker on this machine, the default topic and client id.
    ASSERT_TRUE(Parse(token + "[mqtt]\n", config, error)) << error;
    EXPECT_EQ(config.mqtt.host, "127.0.0.1");
    EXPECT_EQ(config.mqtt.port, 1883);
    EXPECT_EQ(config.mqtt.topic, "atsms");
    EXPECT_TRUE(config.mqtt.clientId.empty());
    EXPECT_FALSE(config.mqtt.discovery);
    ASSERT_TRUE(Parse(token + "[mqtt]\nurl = \"mqtts://broker.lan\"\nca_file = \"/etc/ca.pem\"\n"
                              "username = \"sms\"\npassword_file = \"/etc/atsmsd/mqtt\"\n"
                              "client_id = \"gw1\"\ntopic = \"home/sms\"\ndiscovery = true\n",
                      config, error))
        << error;
    EXPECT_EQ(config.mqtt.host, "broker.lan");
    EXPECT_EQ(config.mqtt.port, 8883);
    EXPECT_TRUE(config.mqtt.tls);
    EXPECT_EQ(config.mqtt.caFile, "/etc/ca.pem");
    EXPECT_EQ(config.mqtt.username, "sms");
    EXPECT_EQ(config.mqtt.passwordFile, "/etc/atsmsd/mqtt");
    EXPECT_EQ(config.mqtt.clientId, "gw1");
    EXPECT_EQ(config.mqtt.topic, "home/sms");
    EXPECT_TRUE(config.mqtt.discovery);
    const std::pair<const char*, const char*> bad[] = {
        {"url = \"http://broker\"\n", "mqtt.url"},
        {"url = \"mqtt://broker:0\"\n", "mqtt.url"},
        {"ca_file = \"/etc/ca.pem\"\n", "mqtt.ca_file"},
        {"password_file = \"/etc/atsmsd/mqtt\"\n", "mqtt.password_file"},
        {"topic = \"sms/#\"\n", "mqtt.topic"},
        {"topic = \"\"\n", "mqtt.topic"},
        {"discovery = 1\n", "mqtt.discovery"},
        {"qos = 2\n", "mqtt.qos"},
    };
    for (const auto& [line, key] : bad) {
        EXPECT_FALSE(Parse(token + "[mqtt]\n" + line, config, error)) << line;
        EXPECT_NE(error.find(key), std::string::npos) << error;
    }
}

TEST(ParseConfig, MetricsOnTheApiOrTheirOwnAddress) {
    Config config;
    std::string error;
    ASSERT_TRUE(Parse("[api]\ntoken_file = \"t\"\n", config, error)) << error;
    EXPECT_TRUE(config.metricsToken);
    EXPECT_TRUE(config.metricsHost.empty());
    ASSERT_TRUE(
        Parse("[api]\ntoken_file = \"t\"\n[metrics]\ntoken = false\n"
              "listen = \"[::1]:9110\"\n",
              config, error))
        << error;
    EXPECT_FALSE(config.metricsToken);
    EXPECT_EQ(config.metricsHost, "::1");
    EXPECT_EQ(config.metricsPort, 9110);
    for (const char* bad : {"[metrics]\nlisten = \"9110\"\n", "[metrics]\nlisten = \"\"\n",
                            "[metrics]\ntoken = 0\n", "[metrics]\npath = \"/m\"\n"}) {
        EXPECT_FALSE(Parse(std::string("[api]\ntoken_file = \"t\"\n") + bad, config, error)) << bad;
        EXPECT_NE(error.find("metrics."), std::string::npos) << error;
    }
}

TEST(ParseConfig, APostgresUrlTakesThePlaceOfTheFile) {
    const struct {
        const char* database;
        const char* url;
        const char* instance;
    } cases[] = {
        {"url = \"postgresql://sms@db.example/sms\"\n", "postgresql://sms@db.example/sms", ""},
        {"url = \"postgres://db/sms\"\ninstance = \"east\"\n", "postgres://db/sms", "east"},
    };
    for (const auto& c : cases) {
        Config config;
        std::string error;
        ASSERT_TRUE(Parse(std::string("[api]\ntoken_file = \"t\"\n[database]\n") + c.database,
                          config, error))
            << error;
        EXPECT_EQ(config.databaseUrl, c.url);
        EXPECT_EQ(config.instance, c.instance);
        EXPECT_TRUE(config.databasePath.empty()) << config.databasePath;
    }
}

TEST(ParseConfig, BadValuesNameTheirKey) {
    const std::string token = "[api]\ntoken_file = \"t\"\n";
    struct Case {
        std::string text;
        const char* key;
    };
    const Case cases[] = {
        {"[api]\n", "api.token_file"},
        {token + "listen = \"localhost\"\n", "api.listen"},
        {token + "listen = \"127.0.0.1:70000\"\n", "api.listen"},
        {token + "lisen = \"127.0.0.1:1\"\n", "api.lisen"},
        {token + "max_body = \"big\"\n", "api.max_body"},
        {token + "[database]\npath = 5\n", "database.path"},
        {token + "[database]\nurl = \"mysql://db/sms\"\n", "database.url"},
        {token + "[database]\nurl = \"postgresql://db/sms\"\npath = \"/srv/sms.db\"\n",
         "database.url"},
        {token + "[database]\ninstance = \"east\"\n", "database.instance"},
        {token + "[queue]\nattempts = 0\n", "queue.attempts"},
        {token + "[queue]\nretry_delay = \"soon\"\n", "queue.retry_delay"},
        {token + "[queue]\nretry_delay = \"1h\"\nretry_max_delay = \"1m\"\n",
         "queue.retry_max_delay"},
        {token + "[hooks]\nexec = []\n", "hooks.exec"},
        {token + "[hooks]\nexec = [1]\n", "hooks.exec"},
        {token + "[hooks]\nwebhook = \"http://example.com/x\"\n", "hooks.webhook"},
        {token + "[hooks]\nwebhook = \"ftp://127.0.0.1/x\"\n", "hooks.webhook"},
        {token + "[[modem]]\nbaud = 9600\n", "modem[1].port"},
        {token + "[[modem]]\nport = \"/dev/a\"\n[[modem]]\nport = \"/dev/a\"\n", "modem[2].port"},
        {token + "[[modem]]\nport = \"/dev/a\"\nbaud = 9601\n", "modem[1].baud"},
        {token + "[[modem]]\nport = \"/dev/a\"\nbaud = \"9600\"\n", "modem[1].baud"},
        {token + "[[modem]]\nport = \"/dev/a\"\nstatus_report = \"yes\"\n",
         "modem[1].status_report"},
        {token + "[[modem]]\nport = \"/dev/a\"\nsmsc = \"+49 171\"\n", "modem[1].smsc"},
        {token + "[[modem]]\nport = \"/dev/a\"\nencoding = \"latin1\"\n", "modem[1].encoding"},
        {token + "[[modem]]\nport = \"/dev/a\"\npin = \"1234\"\n", "modem[1].pin"},
        {token + "[modem]\nport = \"/dev/a\"\n", "modem"},
        {token + "[modems]\n", "modems"},
        {token + "[[modem]]\nport = \"/dev/a/ttyUSB0\"\n[[modem]]\nport = \"/dev/b/ttyUSB0\"\n",
         "modem[2].name"},
        {token + "[[modem]]\nport = \"/dev/a\"\nname = \"a b\"\n", "modem[1].name"},
        {token + "[[modem]]\nport = \"/dev/a\"\nmax_per_hour = 0\n", "modem[1].max_per_hour"},
        {token + "[[modem]]\nport = \"/dev/a\"\nmin_interval = \"often\"\n",
         "modem[1].min_interval"},
        {token + "[[modem]]\nport = \"/dev/a\"\n[[route]]\nprefix = \"+44\"\nmodems = [\"b\"]\n",
         "route[1].modems"},
        {token + "[[modem]]\nport = \"/dev/a\"\n[[route]]\nmodems = [\"a\"]\n", "route[1].prefix"},
        {token + "[[modem]]\nport = \"/dev/a\"\n[[route]]\nprefix = \"+4\"\nmodems = [\"a\"]\n"
                 "[[route]]\nprefix = \"+4\"\nmodems = [\"a\"]\n",
         "route[2].prefix"},
        {"api = 1\n", "api"},
        // Values that would overflow, mean something else or fail every connect.
        {token + "[queue]\nretry_delay = 9223372036854775807\n", "queue.retry_delay"},
        {token + "[queue]\nretry_max_delay = 9223372036854775807\n", "queue.retry_max_delay"},
        {token + "[[modem]]\nport = \"/dev/a\"\nvalidity = \"100w\"\n", "modem[1].validity"},
        {token + "[[modem]]\nport = \"/dev/a\"\nvalidity = 999999999999\n", "modem[1].validity"},
        {token + "[[modem]]\nport = \"/dev/a\"\nsmsc = \"+\"\n", "modem[1].smsc"},
        {token + "[[modem]]\nport = \"/dev/a\"\nsmsc = \"\"\n", "modem[1].smsc"},
        {token + "[[modem]]\nport = \"/dev/a\"\nsmsc = \"49+171\"\n", "modem[1].smsc"},
        {token + "[[modem]]\nport = \"/dev/a\"\nsmsc = \"+123456789012345678901\"\n",
         "modem[1].smsc"},
        {token + "[database]\npath = \"\"\n", "database.path"},
        {token + "[[modem]]\nport = \"/dev/a\"\nbalance_code = \"*100#\\\";ATD\"\n",
         "modem[1].balance_code"},
        {token + "[[modem]]\nport = \"/dev/a\"\nbalance_interval = \"10s\"\n",
         "modem[1].balance_interval"},
    };
    for (const Case& c : cases) {
        Config config;
        std::string error;
        EXPECT_FALSE(Parse(c.text, config, error)) << c.text;
        EXPECT_NE(error.find(std::string("atsmsd.toml: ") + c.key + ":"), std::string::npos)
            << c.text << " -> " << error;
    }
}

TEST(ParseConfig, NamedModemsTheirLimitsAndRoutes) {
    const std::string text = R"(
[api]
token_file = "t"
[[modem]]
port = "/dev/ttyUSB0"
[[modem]]
port = "/dev/serial/by-id/usb-modem"
name = "b"
min_interval = "3s"
max_per_hour = 100
max_per_day = 1000
max_per_month = 20000
balance_code = "*100#"
balance_interval = "12h"
[[route]]
prefix = "+44"
modems = ["b", "ttyUSB0"]
)";
    Config config;
    std::string error;
    ASSERT_TRUE(Parse(text, config, error)) << error;
    ASSERT_EQ(config.modems.size(), 2u);
    EXPECT_EQ(config.modems[0].name, "ttyUSB0");
    EXPECT_EQ(config.modems[0].limits.maxPerHour, 0);
    EXPECT_EQ(config.modems[1].name, "b");
    EXPECT_EQ(config.modems[1].limits.minIntervalMs, 3000);
    EXPECT_EQ(config.modems[1].limits.maxPerHour, 100);
    EXPECT_EQ(config.modems[1].limits.maxPerDay, 1000);
    EXPECT_EQ(config.modems[1].limits.maxPerMonth, 20000);
    EXPECT_EQ(config.modems[0].balanceCode, "");
    EXPECT_EQ(config.modems[1].balanceCode, "*100#");
    EXPECT_EQ(config.modems[1].balanceIntervalMs, 12 * 3600 * 1000);
    ASSERT_EQ(config.routes.size(), 1u);
    EXPECT_EQ(config.routes[0].prefix, "+44");
    EXPECT_EQ(config.routes[0].modems, (std::vector<std::string>{"b", "ttyUSB0"}));
}

TEST(ParseConfig, SyntaxErrorsGiveTheLine) {
    Config config;
    std::string error;
    EXPECT_FALSE(Parse("[api]\ntoken_file = \"t\"\nlisten = \n", config, error));
    EXPECT_EQ(error.rfind("atsmsd.toml:3: ", 0), 0u) << error;
}

TEST(ParseConfig, RemoteWebhooksWhenAllowedOrEncrypted) {
    const std::string token = "[api]\ntoken_file = \"t\"\n";
    for (const std::string hooks :
         {"webhook = \"https://example.com/sms\"\n",
          "webhook = \"http://example.com/sms\"\nwebhook_remote = true\n",
          "webhook = \"http://[::1]:9000/sms\"\n", "webhook = \"http://localhost/sms\"\n"}) {
        Config config;
        std::string error;
        EXPECT_TRUE(Parse(token + "[hooks]\n" + hooks, config, error)) << hooks << error;
    }
}

TEST(ParseConfig, ValidityUpTo63WeeksRoundedUpWhenEncoded) {
    const std::string modem = "[api]\ntoken_file = \"t\"\n[[modem]]\nport = \"/dev/a\"\n";
    const struct {
        const char* validity;
        int minutes;
    } cases[] = {{"\"63w\"", 63 * 7 * 24 * 60}, {"\"1m\"", 1}, {"\"90s\"", 2}, {"0", 0}};
    for (const auto& c : cases) {
        Config config;
        std::string error;
        ASSERT_TRUE(Parse(modem + "validity = " + c.validity + "\n", config, error))
            << c.validity << error;
        EXPECT_EQ(config.modems[0].validityMinutes, c.minutes) << c.validity;
    }
}

TEST(LoadConfig, EndlessOrHugeFilesAreRefusedUnread) {
    Config config;
    std::string error;
    EXPECT_FALSE(LoadConfig("/dev/zero", "/tmp", config, error));
    EXPECT_NE(error.find("/dev/zero: larger than"), std::string::npos) << error;
}

TEST(LoadConfig, MissingFile) {
    Config config;
    std::string error;
    EXPECT_FALSE(LoadConfig("/nonexistent/atsmsd.toml", "/tmp", config, error));
    EXPECT_NE(error.find("/nonexistent/atsmsd.toml"), std::string::npos);
}

TEST(IsLoopbackHost, Names) {
    EXPECT_TRUE(IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(IsLoopbackHost("127.1.2.3"));
    EXPECT_TRUE(IsLoopbackHost("::1"));
    EXPECT_TRUE(IsLoopbackHost("localhost"));
    EXPECT_FALSE(IsLoopbackHost("0.0.0.0"));
    EXPECT_FALSE(IsLoopbackHost("127example.com"));
    EXPECT_FALSE(IsLoopbackHost("10.0.0.1"));
    for (const char* name :
         {"127.0.0.1.example.com", "127.0.0.1@example.com", "127.0.0", "127.0.0.1.", "127.0..1",
          "127.256.0.1", "127.0.0.0001", "127.", "127.0.0.1 "}) {
        EXPECT_FALSE(IsLoopbackHost(name)) << name;
    }
}

}  // namespace
}  // namespace atsms::smsd
