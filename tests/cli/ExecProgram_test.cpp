// Running a program for a message: its input, its environment, its exit status, and a
// program that cannot run.
#include "cli/ExecProgram.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>

namespace atsms::cli {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

class ExecProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("atsms-exec-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Script(const std::string& body) {
        const fs::path path = folder / "handler";
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    std::string Read(const std::string& name) {
        std::ifstream in(folder / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path folder;
};

TEST_F(ExecProgramTest, InputOnStandardInputFieldsInTheEnvironmentNoArguments) {
    const std::string program = Script(
        "cat > \"$OUT/in\"; printf '%s|%s|%s' \"$ATSMS_TEXT\" \"$#\" \"$OUT\" > \"$OUT/env\"\n");
    const ProgramResult result =
        RunProgram(program, "{\"text\":\"a; rm -rf /\"}\n",
                   {{"ATSMS_TEXT", "a; rm -rf / $(x) `y`"}, {"OUT", folder.string()}});
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(Read("in"), "{\"text\":\"a; rm -rf /\"}\n");
    EXPECT_EQ(Read("env"), "a; rm -rf / $(x) `y`|0|" + folder.string());
}

TEST_F(ExecProgramTest, ExitStatusAndAProgramThatDoesNotReadItsInput) {
    const std::string program = Script("exit 3\n");
    const ProgramResult result = RunProgram(program, std::string(1 << 20, 'x'), {});
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.error.find("status 3"), std::string::npos);
}

TEST_F(ExecProgramTest, TheProgramStartsWithNoSignalBlockedOrIgnored) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, &before), 0);
    const auto pipeBefore = signal(SIGPIPE, SIG_IGN);
    const std::string program =
        Script("exec grep -E '^Sig(Blk|Ign):' /proc/self/status > \"$OUT/masks\"\n");
    const ProgramResult result = RunProgram(program, "{}", {{"OUT", folder.string()}});
    signal(SIGPIPE, pipeBefore);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Read("masks"), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST_F(ExecProgramTest, AProgramThatCannotRunIsNoSuccess) {
    const ProgramResult result = RunProgram((folder / "missing").string(), "{}", {});
    EXPECT_NE(result.status, 0);
}

#endif

}  // namespace
}  // namespace atsms::cli
