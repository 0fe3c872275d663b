#include "cli/Secrets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace atsms::cli {
namespace {

class SecretsTest : public ::testing::Test {
protected:
    std::string File(const std::string& content) {
        const std::string path = ::testing::TempDir() + "atsms_secret_" +
                                 std::to_string(m_files.size()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::ofstream(path, std::ios::binary) << content;
        m_files.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const std::string& path : m_files) {
            std::remove(path.c_str());
        }
    }
    EnvironmentLookup Env(std::map<std::string, std::string> values) {
        return [values](const char* name) -> std::optional<std::string> {
            const auto it = values.find(name);
            if (it == values.end() || it->second.empty()) {
                return std::nullopt;
            }
            return it->second;
        };
    }

    std::vector<std::string> m_files;
};

TEST_F(SecretsTest, CodesComeFromTheEnvironmentAndAFileWins) {
    SecretFiles files;
    files.pin = File("  4321 \r\nsecond line ignored\n");
    Secrets secrets;
    std::string error;
    ASSERT_TRUE(LoadSecrets(files,
                            Env({{"ATSMS_PIN", "1111"},
                                 {"ATSMS_PUK", " 12345678\n"},
                                 {"ATSMS_PIN2", "5678"},
                                 {"ATSMS_PUK2", ""},
                                 {"ATSMS_NEW_PIN", "2222"}}),
                            secrets, error))
        << error;
    EXPECT_EQ(secrets.pin, "4321");
    EXPECT_EQ(secrets.puk, "12345678");
    EXPECT_EQ(secrets.pin2, "5678");
    EXPECT_FALSE(secrets.puk2.has_value());
    EXPECT_EQ(secrets.newPin, "2222");
    EXPECT_EQ(secrets.All(), (std::vector<std::string>{"4321", "12345678", "5678", "2222"}));
}

TEST_F(SecretsTest, AnUnreadableOrEmptyFileIsAnError) {
    Secrets secrets;
    std::string error;
    SecretFiles missing;
    missing.puk = ::testing::TempDir() + "atsms_no_such_file";
    EXPECT_FALSE(LoadSecrets(missing, Env({}), secrets, error));
    EXPECT_NE(error.find("atsms_no_such_file"), std::string::npos) << error;

    SecretFiles empty;
    empty.newPin = File(" \n1234\n");
    EXPECT_FALSE(LoadSecrets(empty, Env({{"ATSMS_NEW_PIN", "1234"}}), secrets, error));
    EXPECT_NE(error.find("holds no code"), std::string::npos) << error;
}

TEST_F(SecretsTest, NothingGivenMeansNoCodes) {
    Secrets secrets;
    std::string error;
    ASSERT_TRUE(LoadSecrets(SecretFiles{}, Env({}), secrets, error));
    EXPECT_TRUE(secrets.All().empty());
}

}  // namespace
}  // namespace atsms::cli
