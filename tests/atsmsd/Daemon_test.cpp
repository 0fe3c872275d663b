#include "atsmsd/Daemon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace atsms::smsd {
namespace {

TEST(StateDirectory, FromSystemdOrTheDefault) {
    ASSERT_EQ(setenv("STATE_DIRECTORY", "/var/lib/a:/var/lib/b", 1), 0);
    EXPECT_EQ(StateDirectory(), "/var/lib/a");
    ASSERT_EQ(unsetenv("STATE_DIRECTORY"), 0);
    EXPECT_EQ(StateDirectory(), "/var/lib/atsmsd");
}

TEST(DaemonMain, UsageErrorsExitWithTwo) {
    EXPECT_EQ(DaemonMain({}), kExitUsage);
    EXPECT_EQ(DaemonMain({"--config"}), kExitUsage);
    EXPECT_EQ(DaemonMain({"--bogus"}), kExitUsage);
    EXPECT_EQ(DaemonMain({"--config", "/nonexistent/atsmsd.toml"}), kExitUsage);
    // Read with a limit: a device that never ends is no configuration, and no abort.
    EXPECT_EQ(DaemonMain({"--config", "/dev/zero"}), kExitUsage);
    EXPECT_EQ(DaemonMain({"--help"}), kExitOK);
    EXPECT_EQ(DaemonMain({"--version"}), kExitOK);
}

// A token no client can send stops the start as a configuration error, with the key named.
TEST(RunDaemon, ATokenOfBlanksOrWithANulIsAConfigurationError) {
    char folder[] = "/tmp/atsmsd_daemon_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string token = std::string(folder) + "/token";
    for (const std::string& content : {std::string("   \n"), std::string("ab\0cd\n", 6)}) {
        std::ofstream(token, std::ios::binary) << content;
        Config config;
        config.tokenFile = token;
        config.databasePath = std::string(folder) + "/atsmsd.db";
        std::ostringstream text;
        CLog log(text, false);
        EXPECT_EQ(RunDaemon(config, log), kExitUsage);
        EXPECT_NE(text.str().find("api.token_file: " + token + ": the first line"),
                  std::string::npos)
            << text.str();
    }
    std::remove(token.c_str());
    rmdir(folder);
}

// An [mqtt] table that cannot work stops the start as a configuration error: a build without
// libmosquitto says so, one with it names the password file it cannot read.
TEST(RunDaemon, AnMqttBridgeThatCannotStartIsAConfigurationError) {
    char folder[] = "/tmp/atsmsd_daemon_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string token = std::string(folder) + "/token";
    std::ofstream(token) << "secret-token\n";
    Config config;
    config.tokenFile = token;
    config.databasePath = std::string(folder) + "/atsmsd.db";
    config.mqtt.url = "mqtt://127.0.0.1:1883";
    config.mqtt.host = "127.0.0.1";
    config.mqtt.username = "sms";
    config.mqtt.passwordFile = std::string(folder) + "/missing";
    std::ostringstream text;
    CLog log(text, false);
    EXPECT_EQ(RunDaemon(config, log), kExitUsage);
#if defined(ATSMS_SMSD_MQTT)
    EXPECT_NE(text.str().find("mqtt.password_file: " + config.mqtt.passwordFile), std::string::npos)
        << text.str();
#else
    EXPECT_NE(text.str().find("built without MQTT"), std::string::npos) << text.str();
#endif
    std::remove(token.c_str());
    rmdir(folder);
}

// The database's folder is named with the cause when it cannot hold the database.
TEST(RunDaemon, ADatabaseFolderItCannotUseIsNamed) {
    char folder[] = "/tmp/atsmsd_daemon_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string token = std::string(folder) + "/token";
    std::ofstream(token) << "s3cr3t\n";
    const std::string locked = std::string(folder) + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    struct Case {
        std::string path;
        std::string says;
    };
    std::vector<Case> cases = {
        {"/nonexistent/deeper/atsmsd.db",
         "database: the folder /nonexistent/deeper does not exist and cannot be made: No such "
         "file or directory"},
        {token + "/atsmsd.db", "database: " + token + " is no folder"},
    };
    // The super-user writes anywhere.
    if (geteuid() != 0) {
        cases.push_back({locked + "/atsmsd.db", "database: the folder " + locked +
                                                    " cannot be written: Permission denied"});
    }
    for (const Case& c : cases) {
        Config config;
        config.tokenFile = token;
        config.databasePath = c.path;
        std::ostringstream text;
        CLog log(text, false);
        EXPECT_EQ(RunDaemon(config, log), kExitFailure) << c.path;
        EXPECT_NE(text.str().find(c.says), std::string::npos) << text.str();
        EXPECT_EQ(text.str().find("in use"), std::string::npos) << text.str();
    }
    rmdir(locked.c_str());
    std::remove(token.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace atsms::smsd
