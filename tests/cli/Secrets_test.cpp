#include "cli/Secrets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    std::vector<std::string> m_warnings;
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
                            secrets, error, m_warnings))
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
    EXPECT_FALSE(LoadSecrets(missing, Env({}), secrets, error, m_warnings));
    EXPECT_NE(error.find("atsms_no_such_file"), std::string::npos) << error;

    SecretFiles empty;
    empty.newPin = File(" \n1234\n");
    EXPECT_FALSE(LoadSecrets(empty, Env({{"ATSMS_NEW_PIN", "1234"}}), secrets, error, m_warnings));
    EXPECT_NE(error.find("holds no code"), std::string::npos) << error;
}

TEST_F(SecretsTest, NothingGivenMeansNoCodes) {
    Secrets secrets;
    std::string error;
    ASSERT_TRUE(LoadSecrets(SecretFiles{}, Env({}), secrets, error, m_warnings));
    EXPECT_TRUE(secrets.All().empty());
}

// A file is read up to a small bound and must hold a code as text; the reason for a refusal
// names the file but never its content.
TEST_F(SecretsTest, AFileMustHoldOneCodeAsPlainText) {
    const struct {
        const char* name;
        std::string content;
        const char* says;  // nullptr: accepted as "1234"
    } cases[] = {
        {"plain", "1234\n", nullptr},
        {"crlf and later lines", "1234\r\nnote\n", nullptr},
        {"largest", "1234\n" + std::string(kMaxSecretFileBytes - 5, '#'), nullptr},
        {"too large", "1234\n" + std::string(kMaxSecretFileBytes - 4, '#'), "larger than"},
        {"utf-8 bom",
         "\xEF\xBB\xBF"
         "1234\n",
         "byte-order mark"},
        {"utf-16 bom",
         std::string("\xFF\xFE"
                     "1\0"
                     "2\0",
                     6),
         "byte-order mark"},
        {"nul", std::string("1234\0\n", 6), "NUL"},
        {"nul on a later line", std::string("1234\n\0", 6), "NUL"},
        {"blank inside", "12 34\n", "blanks inside"},
        {"tab inside", "12\t34\n", "blanks inside"},
        {"blank first line", "\t\n1234\n", "holds no code"},
    };
    for (const auto& c : cases) {
        std::string code = "unchanged";
        std::string error;
        const bool ok = ReadSecretFile(File(c.content), code, error);
        if (c.says == nullptr) {
            EXPECT_TRUE(ok) << c.name << ": " << error;
            EXPECT_EQ(code, "1234") << c.name;
        } else {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(code, "unchanged") << c.name;
            EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(error.find("1234"), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST_F(SecretsTest, AFileThatNeverEndsIsReadOnlyUpToTheBound) {
#if defined(_WIN32)
    GTEST_SKIP() << "no /dev/zero";
#endif
    std::string code;
    std::string error;
    EXPECT_FALSE(ReadSecretFile("/dev/zero", code, error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

// Every wrong code costs one of the SIM's tries, so a code without its form never reaches it.
TEST_F(SecretsTest, EachCodeMustHaveItsForm) {
    const struct {
        const char* variable;
        const char* value;
        const char* says;  // nullptr: accepted
    } cases[] = {
        {"ATSMS_PIN", "1234", nullptr},
        {"ATSMS_PIN", "12345678", nullptr},
        {"ATSMS_PIN", "123", "the PIN in ATSMS_PIN is not 4 to 8 digits"},
        {"ATSMS_PIN", "123456789", "the PIN in ATSMS_PIN is not 4 to 8 digits"},
        {"ATSMS_PIN", "12a4", "the PIN in ATSMS_PIN is not 4 to 8 digits"},
        {"ATSMS_PIN", "12;4", "the PIN in ATSMS_PIN is not 4 to 8 digits"},
        {"ATSMS_PIN2", "123", "the PIN2 in ATSMS_PIN2 is not 4 to 8 digits"},
        {"ATSMS_NEW_PIN", "1234567890", "the new PIN in ATSMS_NEW_PIN is not 4 to 8 digits"},
        {"ATSMS_PUK", "12345678", nullptr},
        {"ATSMS_PUK", "1234567", "the PUK in ATSMS_PUK is not 8 digits"},
        {"ATSMS_PUK", "123456789", "the PUK in ATSMS_PUK is not 8 digits"},
        {"ATSMS_PUK2", "1234", "the PUK2 in ATSMS_PUK2 is not 8 digits"},
    };
    for (const auto& c : cases) {
        Secrets secrets;
        std::string error;
        const bool ok =
            LoadSecrets(SecretFiles{}, Env({{c.variable, c.value}}), secrets, error, m_warnings);
        EXPECT_EQ(ok, c.says == nullptr) << c.variable << "=" << c.value << ": " << error;
        if (c.says != nullptr) {
            EXPECT_EQ(error.rfind(c.says, 0), 0u) << c.variable << "=" << c.value << ": " << error;
        }
    }
    SecretFiles files;
    files.pin = File("99\n");
    Secrets secrets;
    std::string error;
    EXPECT_FALSE(LoadSecrets(files, Env({}), secrets, error, m_warnings));
    EXPECT_EQ(error.rfind("the PIN in " + files.pin + " is not 4 to 8 digits", 0), 0u) << error;
}

TEST_F(SecretsTest, AFileOthersMayReadIsWarnedAbout) {
#if defined(_WIN32)
    GTEST_SKIP() << "no POSIX modes";
#else
    SecretFiles files;
    files.pin = File("1234\n");
    ASSERT_EQ(::chmod(files.pin.c_str(), 0600), 0);
    Secrets secrets;
    std::string error;
    ASSERT_TRUE(LoadSecrets(files, Env({}), secrets, error, m_warnings)) << error;
    EXPECT_TRUE(m_warnings.empty());
    ASSERT_EQ(::chmod(files.pin.c_str(), 0640), 0);
    ASSERT_TRUE(LoadSecrets(files, Env({}), secrets, error, m_warnings)) << error;
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find(files.pin + " (--pin-file) can be read by other users"),
              std::string::npos)
        << m_warnings[0];
#endif
}

}  // namespace
}  // namespace atsms::cli
