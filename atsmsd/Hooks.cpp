#include "atsmsd/Hooks.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "atsmsd/ApiJson.h"
#include "atsmsd/SendPolicy.h"
#include "programs/ChildSignals.h"

namespace atsms::smsd {

namespace {

constexpr int kMostDuePerRound = 100;
constexpr std::int64_t kExecTimeoutMs = 60'000;
constexpr std::int64_t kIdleWaitMs = 500;

// The environment of the program: this process's, with the variables set over it. Made
// before fork(), as the child of a process with threads may only make async-signal-safe
// calls until it runs the program.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& variables) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        bool replaced = false;
        for (const auto& variable : variables) {
            replaced =
                replaced || text.compare(0, variable.first.size() + 1, variable.first + "=") == 0;
        }
        if (!replaced) {
            entries.push_back(text);
        }
    }
    for (const auto& variable : variables) {
        entries.push_back(variable.first + "=" + variable.second);
    }
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(&word[0]);
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::int64_t MsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<std::int64_t>(left.count());
}

// Writes input to fd (non-blocking) until all is written, the reader is gone or the deadline.
void WriteUntil(int fd, const std::string& input, std::chrono::steady_clock::time_point deadline) {
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t count = write(fd, input.data() + written, input.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            const std::int64_t left = MsUntil(deadline);
            if (left == 0) {
                return;
            }
            pollfd waiting{fd, POLLOUT, 0};
            poll(&waiting, 1, static_cast<int>(left < 1000 ? left : 1000));
            continue;
        }
        return;
    }
}

}  // namespace

int RunWithInput(const std::vector<std::string>& argv, const std::string& input,
                 const std::vector<std::pair<std::string, std::string>>& variables,
                 std::int64_t timeoutMs) {
    if (argv.empty()) {
        return -1;
    }
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = ChildEnvironment(variables);
    const std::vector<char*> words = Pointers(arguments);
    const std::vector<char*> entries = Pointers(environment);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return -1;
    }
    if (child == 0) {
        dup2(pipeEnds[0], STDIN_FILENO);
        // The program gets standard input, output and error only: not the API's listening
        // socket, which it would keep bound after this process ends, nor other connections.
        if (close_range(3, ~0u, 0) != 0) {
            const long most = sysconf(_SC_OPEN_MAX);
            for (int fd = 3; fd < (most > 0 ? most : 1024); ++fd) {
                close(fd);
            }
        }
        // The program starts as a fresh one would: the service's blocked stop signals and
        // its ignored SIGPIPE are not its own.
        programs::ResetSignalsForExec();
        execvpe(words[0], words.data(), entries.data());
        _exit(127);
    }
    close(pipeEnds[0]);
    // A program that does not read its input ends the write early (EPIPE, SIGPIPE ignored);
    // one that neither reads nor ends is killed at the deadline.
    fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    WriteUntil(pipeEnds[1], input, deadline);
    close(pipeEnds[1]);
    int status = 0;
    while (true) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int PostJson(const std::string& url, const std::string& body, std::int64_t timeoutMs) {
    // scheme://host[:port]/path
    const std::size_t hostStart = url.find("://");
    if (hostStart == std::string::npos) {
        return -1;
    }
    const std::size_t pathStart = url.find('/', hostStart + 3);
    const std::string origin = url.substr(0, pathStart);
    const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    httplib::Client client(origin);
    const auto seconds = static_cast<time_t>(timeoutMs / 1000);
    const auto micros = static_cast<time_t>((timeoutMs % 1000) * 1000);
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);
    const httplib::Result result = client.Post(path.c_str(), body, "application/json");
    if (!result) {
        return -1;
    }
    return result->status;
}

CHookRunner::CHookRunner(HookSettings settings, IStore& store, CLog& log, CWakeup& wakeup,
                         std::function<std::int64_t()> now)
    : m_settings(std::move(settings)),
      m_store(store),
      m_log(log),
      m_wakeup(wakeup),
      m_now(std::move(now)) {}

CHookRunner::~CHookRunner() {
    Join();
}

void CHookRunner::Start() {
    m_thread = std::thread([this] {
        while (!m_wakeup.IsStopping()) {
            RunDue();
            m_wakeup.Wait(kIdleWaitMs);
        }
    });
}

void CHookRunner::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CHookRunner::CountFailure(const char* hook) {
    if (m_pMetrics != nullptr) {
        m_pMetrics->Add(kHookFailures, {{"hook", hook}});
    }
}

void CHookRunner::RunDue() {
    for (const InboxMessage& message : m_store.ListDueHooks(m_now(), kMostDuePerRound)) {
        if (m_wakeup.IsStopping()) {
            return;
        }
        const std::string json = InboxJson(message).dump();
        const std::string id = std::to_string(message.id);
        if (message.exec == HookState::Pending && message.execNextAt <= m_now()) {
            const std::vector<std::pair<std::string, std::string>> variables = {
                {"ATSMS_TYPE", "deliver"},    {"ATSMS_NUMBER", message.sender},
                {"ATSMS_TEXT", message.text}, {"ATSMS_REFERENCE", ""},
                {"ATSMS_STATUS", ""},         {"ATSMS_ID", id},
            };
            const int status =
                RunWithInput(m_settings.execCommand, json + "\n", variables, kExecTimeoutMs);
            if (status == 0) {
                m_store.SetHookDone(message.id, HookKind::Exec);
            } else {
                const std::int64_t delay = RetryDelayMs(
                    message.execAttempts + 1, m_settings.retryDelayMs, m_settings.retryMaxDelayMs);
                m_store.SetExecRetry(message.id, m_now() + delay);
                CountFailure("exec");
                m_log.Warning("hook: " + m_settings.execCommand.front() + " for inbox message " +
                              id + " ended with " +
                              (status < 0 ? std::string("no exit status")
                                          : "status " + std::to_string(status)) +
                              "; run again in " + std::to_string(delay / 1000) + " s");
            }
        }
        if (message.webhook == HookState::Pending && message.webhookNextAt <= m_now()) {
            const int status = PostJson(m_settings.webhookUrl, json, m_settings.webhookTimeoutMs);
            if (status >= 200 && status < 300) {
                m_store.SetHookDone(message.id, HookKind::Webhook);
                m_log.Info("webhook: inbox message " + id + " delivered");
            } else {
                const std::int64_t delay =
                    RetryDelayMs(message.webhookAttempts + 1, m_settings.retryDelayMs,
                                 m_settings.retryMaxDelayMs);
                m_store.SetWebhookRetry(message.id, m_now() + delay);
                CountFailure("webhook");
                m_log.Warning(
                    "webhook: inbox message " + id + ": " +
                    (status < 0 ? std::string("no answer") : "status " + std::to_string(status)) +
                    "; tried again in " + std::to_string(delay / 1000) + " s");
            }
        }
    }
}

}  // namespace atsms::smsd
