#include "atsmsd/Token.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace atsms::smsd {
namespace {

class TokenFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(mkdtemp(m_folder), nullptr); }
    void TearDown() override {
        std::remove(Path().c_str());
        rmdir(m_folder);
    }
    std::string Path() const { return std::string(m_folder) + "/token"; }
    void Write(const std::string& content) { std::ofstream(Path(), std::ios::binary) << content; }

    char m_folder[32] = "/tmp/atsmsd_token_XXXXXX";
};

TEST_F(TokenFileTest, FirstLineWithoutItsEnd) {
    const struct {
        const char* content;
        const char* token;
    } cases[] = {{"s3cr3t\n", "s3cr3t"},
                 {"s3cr3t\r\nsecond\n", "s3cr3t"},
                 {"s3cr3t", "s3cr3t"},
                 {" with blanks \n", " with blanks "}};
    for (const auto& c : cases) {
        Write(c.content);
        std::string token;
        std::string error;
        ASSERT_TRUE(ReadFirstLine(Path(), token, error)) << error;
        EXPECT_EQ(token, c.token);
    }
}

TEST_F(TokenFileTest, RefusedFiles) {
    std::string token = "kept";
    std::string error;
    EXPECT_FALSE(ReadFirstLine(Path(), token, error));  // not there
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    Write("\nsecond line\n");
    EXPECT_FALSE(ReadFirstLine(Path(), token, error));
    EXPECT_NE(error.find("empty"), std::string::npos);
    Write(std::string(kMaxSecretFileBytes + 1, 'x'));
    EXPECT_FALSE(ReadFirstLine(Path(), token, error));
    EXPECT_NE(error.find("larger"), std::string::npos);
    // Secrets that no client can send.
    Write("  \t \nsecond line\n");
    EXPECT_FALSE(ReadFirstLine(Path(), token, error));
    EXPECT_NE(error.find("only blanks"), std::string::npos);
    Write(std::string("s3c\0r3t\n", 8));
    EXPECT_FALSE(ReadFirstLine(Path(), token, error));
    EXPECT_NE(error.find("NUL"), std::string::npos);
    EXPECT_EQ(token, "kept");
}

TEST_F(TokenFileTest, OpenToEveryoneByTheOtherBits) {
    EXPECT_FALSE(IsOpenToEveryone(Path()));  // not there
    Write("s3cr3t\n");
    const struct {
        mode_t mode;
        bool open;
    } cases[] = {{0600, false}, {0640, false}, {0660, false}, {0644, true}, {0602, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(Path().c_str(), c.mode), 0);
        EXPECT_EQ(IsOpenToEveryone(Path()), c.open) << std::oct << c.mode;
    }
}

TEST_F(TokenFileTest, FingerprintFollowsTheFile) {
    EXPECT_EQ(SecretFileFingerprint(""), "");
    Write("1234\n");
    const std::string first = SecretFileFingerprint(Path());
    EXPECT_EQ(first.rfind(Path(), 0), 0u);
    EXPECT_EQ(first.find("1234"), std::string::npos);
    EXPECT_EQ(SecretFileFingerprint(Path()), first);
    std::remove(Path().c_str());
    Write("98765\n");
    EXPECT_NE(SecretFileFingerprint(Path()), first);
}

TEST(EqualInConstantTime, ComparesWholeTexts) {
    EXPECT_TRUE(EqualInConstantTime("abc", "abc"));
    EXPECT_TRUE(EqualInConstantTime("", ""));
    EXPECT_FALSE(EqualInConstantTime("abc", "abd"));
    EXPECT_FALSE(EqualInConstantTime("abc", "ab"));
    EXPECT_FALSE(EqualInConstantTime("ab", "abc"));
    EXPECT_FALSE(EqualInConstantTime(std::string("a\0", 2), "a"));
}

TEST(IsBearerToken, SchemeAndToken) {
    EXPECT_TRUE(IsBearerToken("Bearer t0k", "t0k"));
    EXPECT_FALSE(IsBearerToken("Bearer t0k ", "t0k"));
    EXPECT_FALSE(IsBearerToken("bearer t0k", "t0k"));
    EXPECT_FALSE(IsBearerToken("Basic t0k", "t0k"));
    EXPECT_FALSE(IsBearerToken("t0k", "t0k"));
    EXPECT_FALSE(IsBearerToken("", "t0k"));
    EXPECT_FALSE(IsBearerToken("Bearer ", "t0k"));
}

}  // namespace
}  // namespace atsms::smsd
