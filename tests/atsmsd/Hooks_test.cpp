#include "atsmsd/Hooks.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "atsmsd/SqliteStore.h"

namespace atsms::smsd {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class HooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(mkdtemp(m_folder), nullptr);
        ASSERT_TRUE(m_store.Open());
        m_server.Post("/sms", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastBody = request.body;
            ++m_nPosts;
            response.status = m_nStatus.load();
        });
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_nPort, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    void TearDown() override {
        m_server.stop();
        m_thread.join();
        std::remove((Folder() + "/out").c_str());
        rmdir(m_folder);
    }
    std::string Folder() const { return m_folder; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/sms"; }

    std::int64_t Receive(const HookPlan& plan) {
        ReceivedPart part;
        part.modem = "/dev/a";
        part.sender = "+4930123456";
        part.text = "Grüße";
        part.pdu = "P" + std::to_string(++m_nPdus);
        StoredPart stored;
        EXPECT_TRUE(m_store.StoreReceivedPart(part, plan, m_llNow, stored));
        return stored.inboxId;
    }

    char m_folder[32] = "/tmp/atsmsd_hooks_XXXXXX";
    CSqliteStore m_store{":memory:"};
    httplib::Server m_server;
    std::thread m_thread;
    int m_nPort = 0;
    std::atomic<int> m_nStatus{200};
    std::atomic<int> m_nPosts{0};
    // Written by the server's thread, read by the test's.
    std::string LastBody() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastBody;
    }
    std::mutex m_mutex;
    std::string m_lastBody;
    std::int64_t m_llNow = 1'800'000'000'000;
    int m_nPdus = 0;
    std::ostringstream m_logText;
    CLog m_log{m_logText, false};
    CWakeup m_wakeup;
};

TEST_F(HooksTest, ProgramGetsTheInputAndGivesItsStatus) {
    const std::string out = Folder() + "/out";
    EXPECT_EQ(RunWithInput({"/bin/sh", "-c",
                            "cat > " + out + "; echo \"$ATSMS_TEXT\" >> " + out + "; exit 3"},
                           "{\"a\":1}\n", {{"ATSMS_TEXT", "Grüße"}}, 10'000),
              3);
    EXPECT_EQ(ReadFile(out), "{\"a\":1}\nGrüße\n");
    EXPECT_EQ(RunWithInput({"/nonexistent/program"}, "x", {}, 10'000), 127);
    // A program that reads nothing does not stop the writer.
    EXPECT_EQ(RunWithInput({"/bin/true"}, std::string(1 << 20, 'x'), {}, 10'000), 0);
    EXPECT_EQ(RunWithInput({}, "x", {}, 10'000), -1);
}

TEST_F(HooksTest, ProgramGetsOnlyTheStandardDescriptors) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string script = "[ ! -e /proc/self/fd/" + std::to_string(ends[0]) + " ] && [ ! -e " +
                               "/proc/self/fd/" + std::to_string(ends[1]) + " ]";
    EXPECT_EQ(RunWithInput({"/bin/sh", "-c", script}, "", {}, 10'000), 0);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(HooksTest, ProgramStartsWithNoSignalBlockedOrIgnored) {
    // As the service sets them: its stop signals blocked for sigwait, SIGPIPE ignored.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGHUP);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, &before), 0);
    const auto pipeBefore = signal(SIGPIPE, SIG_IGN);
    const std::string out = Folder() + "/masks";
    const int status =
        RunWithInput({"/bin/sh", "-c", "exec grep -E '^Sig(Blk|Ign):' /proc/self/status > " + out},
                     "", {}, 10'000);
    signal(SIGPIPE, pipeBefore);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(out), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    std::remove(out.c_str());
}

TEST_F(HooksTest, ProgramThatNeitherReadsNorEndsIsKilledAtTheDeadline) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunWithInput({"/bin/sleep", "30"}, std::string(1 << 20, 'x'), {}, 100), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HooksTest, VariablesReplaceTheInheritedOnes) {
    ASSERT_EQ(setenv("ATSMS_NUMBER", "inherited", 1), 0);
    const std::string out = Folder() + "/env";
    EXPECT_EQ(
        RunWithInput({"/bin/sh", "-c", "env > " + out}, "", {{"ATSMS_NUMBER", "+4917"}}, 10'000),
        0);
    unsetenv("ATSMS_NUMBER");
    const std::string env = ReadFile(out);
    EXPECT_NE(env.find("ATSMS_NUMBER=+4917\n"), std::string::npos);
    EXPECT_EQ(env.find("inherited"), std::string::npos);
    EXPECT_NE(env.find("PATH="), std::string::npos);
}

TEST_F(HooksTest, PostGivesTheStatus) {
    EXPECT_EQ(PostJson(Url(), "{}", 5000), 200);
    m_nStatus = 503;
    EXPECT_EQ(PostJson(Url(), "{}", 5000), 503);
    EXPECT_EQ(PostJson("http://127.0.0.1:1/sms", "{}", 1000), -1);
}

TEST_F(HooksTest, ExecAndWebhookUntilTheyTakeIt) {
    const std::string out = Folder() + "/out";
    HookSettings settings;
    // Fails the first time, takes the message the second.
    settings.execCommand = {"/bin/sh", "-c",
                            "cat >> " + out + "; test $(wc -l < " + out + ") -ge 2"};
    settings.webhookUrl = Url();
    settings.retryDelayMs = 1000;
    CHookRunner runner(settings, m_store, m_log, m_wakeup, [this] { return m_llNow; });
    CMetrics metrics;
    DeclareServiceMetrics(metrics, "0");
    runner.SetMetrics(&metrics);
    const std::int64_t id = Receive({true, true});

    m_nStatus = 500;
    runner.RunDue();
    EXPECT_EQ(m_nPosts.load(), 1);
    const nlohmann::json posted = nlohmann::json::parse(LastBody());
    EXPECT_EQ(posted["id"], id);
    EXPECT_EQ(posted["text"], "Grüße");
    EXPECT_EQ(nlohmann::json::parse(ReadFile(out))["from"], "+4930123456");
    EXPECT_EQ(metrics.Get(kHookFailures, {{"hook", "exec"}}), 1);
    EXPECT_EQ(metrics.Get(kHookFailures, {{"hook", "webhook"}}), 1);

    // Not yet due: nothing is posted, the program is not run again.
    m_nStatus = 200;
    m_llNow += 999;
    runner.RunDue();
    EXPECT_EQ(m_nPosts.load(), 1);
    std::string runs = ReadFile(out);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 1);
    m_llNow += 1;
    runner.RunDue();
    EXPECT_EQ(m_nPosts.load(), 2);
    // Both took it: neither runs again.
    m_llNow += 1'000'000;
    runner.RunDue();
    EXPECT_EQ(m_nPosts.load(), 2);
    runs = ReadFile(out);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 2);
    EXPECT_EQ(metrics.Get(kHookFailures, {{"hook", "exec"}}), 1);
    EXPECT_EQ(metrics.Get(kHookFailures, {{"hook", "webhook"}}), 1);
}

}  // namespace
}  // namespace atsms::smsd
