// The hooks of received messages, on a thread of their own, as `atsms listen --exec` hands
// messages over: a program run per message (no shell) with the message as JSON on its
// standard input and ATSMS_TYPE, ATSMS_NUMBER, ATSMS_TEXT, ATSMS_REFERENCE, ATSMS_STATUS and
// ATSMS_ID in its environment, run again after a growing pause until it exits with 0; and a
// webhook, the same JSON POSTed to a URL until it answers 2xx, also with a growing pause.
#ifndef ATSMS_SMSD_HOOKS_H
#define ATSMS_SMSD_HOOKS_H

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "atsmsd/Log.h"
#include "atsmsd/Metrics.h"
#include "atsmsd/Store.h"
#include "atsmsd/Wakeup.h"

namespace atsms::smsd {

struct HookSettings {
    std::vector<std::string> execCommand;
    std::string webhookUrl;
    std::int64_t webhookTimeoutMs = 10'000;
    std::int64_t retryDelayMs = 1000;
    std::int64_t retryMaxDelayMs = 300'000;
};

// Runs program (argv[0] looked up in PATH) with input on its standard input and the
// variables added to its environment, and waits for it, at most timeoutMs before it is
// killed; its exit status, or -1 when it could not run or was killed.
int RunWithInput(const std::vector<std::string>& argv, const std::string& input,
                 const std::vector<std::pair<std::string, std::string>>& variables,
                 std::int64_t timeoutMs);

// POSTs body as JSON to url; the HTTP status, or -1 without an answer.
int PostJson(const std::string& url, const std::string& body, std::int64_t timeoutMs);

class CHookRunner {
public:
    CHookRunner(HookSettings settings, IStore& store, CLog& log, CWakeup& wakeup,
                std::function<std::int64_t()> now);
    ~CHookRunner();
    CHookRunner(const CHookRunner&) = delete;
    CHookRunner& operator=(const CHookRunner&) = delete;

    // Before Start: where failed runs are counted (atsmsd_hook_failures_total).
    void SetMetrics(CMetrics* metrics) { m_pMetrics = metrics; }
    void Start();
    void Join();
    // Runs the hooks that are due; the tests call it directly.
    void RunDue();

private:
    void CountFailure(const char* hook);

    HookSettings m_settings;
    IStore& m_store;
    CLog& m_log;
    CWakeup& m_wakeup;
    std::function<std::int64_t()> m_now;
    CMetrics* m_pMetrics = nullptr;
    std::thread m_thread;
};

}  // namespace atsms::smsd

#endif
