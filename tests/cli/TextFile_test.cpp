#include "cli/TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CapturedOutput.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace atsms::cli {
namespace {

// A name of this process alone: other test programs may run at the same time.
std::string TempPath(const char* name) {
#ifdef _WIN32
    const int process = _getpid();
#else
    const int process = static_cast<int>(getpid());
#endif
    return ::testing::TempDir() + "atsms_textfile_" + std::to_string(process) + name;
}

TEST(TextFile, ReadsAFileWithoutItsLastLineEnd) {
    const struct {
        const char* name;
        std::string content;
        std::string text;
    } cases[] = {
        {"line feed at the end", "Hallo Welt\n", "Hallo Welt"},
        {"CR LF at the end", "Hallo\r\n", "Hallo"},
        {"only the last one goes", "two lines\n\n", "two lines\n"},
        {"line ends inside stay", "a\nb\r\nc", "a\nb\r\nc"},
        {"no line end", "Grüße 😀", "Grüße 😀"},
        {"empty", "", ""},
        {"a lone CR stays", "x\r", "x\r"},
        {"NUL and binary", std::string("a\0b\xFF", 4), std::string("a\0b\xFF", 4)},
    };
    const std::string path = TempPath(".txt");
    for (const auto& c : cases) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(c.content.data(), 1, c.content.size(), file);
        std::fclose(file);
        std::string text = "old";
        std::string error;
        EXPECT_TRUE(ReadTextFile(path, nullptr, text, error)) << c.name << ": " << error;
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::remove(path.c_str());
}

TEST(TextFile, DashReadsTheInputStream) {
    std::FILE* input = OpenTemporaryFile();
    ASSERT_NE(input, nullptr);
    std::fputs("from a pipe\n", input);
    std::rewind(input);
    std::string text;
    std::string error;
    EXPECT_TRUE(ReadTextFile("-", input, text, error));
    EXPECT_EQ(text, "from a pipe");
    std::fclose(input);
}

TEST(TextFile, AMissingFileSaysWhy) {
    std::string text;
    std::string error;
    EXPECT_FALSE(ReadTextFile(TempPath("/no/such/file"), nullptr, text, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace atsms::cli
