#include "programs/ChildSignals.h"

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace atsms::programs {

void ResetSignalsForExec() {
#if !defined(_WIN32)
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    // SIGKILL and SIGSTOP refuse, which is harmless; NSIG covers the real-time signals.
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
#endif
}

}  // namespace atsms::programs
