// A child that resets its signals starts with none blocked or ignored, whatever its parent set.
#include "programs/ChildSignals.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#endif

namespace atsms::programs {
namespace {

#if !defined(_WIN32)

// The SigBlk and SigIgn lines of the process's /proc status.
std::string MasksOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string masks;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) {
            masks += line + "\n";
        }
    }
    return masks;
}

TEST(ResetSignalsForExec, NothingBlockedNothingIgnored) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, &before), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction pipeBefore {};
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &pipeBefore), 0);
    for (const bool reset : {false, true}) {
        int ready[2];
        int done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (reset) {
                ResetSignalsForExec();
            }
            close(done[1]);
            char byte = 1;
            const bool told = write(ready[1], &byte, 1) == 1;
            _exit(told && read(done[0], &byte, 1) == 0 ? 0 : 1);  // until the parent has looked
        }
        close(ready[1]);
        close(done[0]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        const std::string masks = MasksOf(child);
        close(ready[0]);
        close(done[1]);
        int status = 0;
        waitpid(child, &status, 0);
        if (reset) {
            EXPECT_EQ(masks, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
        } else {
            EXPECT_NE(masks, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
        }
    }
    sigaction(SIGPIPE, &pipeBefore, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

#endif

}  // namespace
}  // namespace atsms::programs
