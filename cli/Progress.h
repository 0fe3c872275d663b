// Shows that a long wait is going on: what is happening and the seconds elapsed, on a
// terminal's stderr only.
#ifndef ATSMS_CLI_PROGRESS_H
#define ATSMS_CLI_PROGRESS_H

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace atsms::cli {

// Progress belongs on stderr when it is a terminal, and neither in --json output nor in
// the middle of the --verbose dialogue.
bool ProgressWanted(bool json, bool verbose);

// While it lives, a thread rewrites one stderr line every second; the line is cleared
// when it goes. A disabled one does nothing.
class Progress {
public:
    Progress(bool enabled, std::string activity);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void SetActivity(std::string activity);
    // Clears the line, so that a result printed on the same terminal starts clean; the
    // next tick writes it again.
    void Clear();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_activity;
    bool m_stop = false;
    bool m_shown = false;
    std::thread m_thread;
};

}  // namespace atsms::cli

#endif
