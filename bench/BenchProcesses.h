// What the service's benchmarks start beside themselves: a PostgreSQL server of the tests'
// own script for the whole run (ATSMS_BENCH_POSTGRES names another database instead), and
// atsms-sim on a pseudo-terminal. The including target defines ATSMS_SIM_PROGRAM and
// ATSMS_POSTGRES_SERVER_SCRIPT.
#ifndef ATSMS_BENCH_BENCHPROCESSES_H
#define ATSMS_BENCH_BENCHPROCESSES_H

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace atsms::bench {

// The server, stopped at exit.
struct BenchPostgres {
    char folder[40] = "/tmp/atsmsd_bench_pg_XXXXXX";
    std::string url;
    bool started = false;

    BenchPostgres() {
        if (const char* given = std::getenv("ATSMS_BENCH_POSTGRES")) {
            url = given;
            return;
        }
        if (mkdtemp(folder) == nullptr) {
            return;
        }
        started = Script("start");
        std::ifstream in(std::string(folder) + "/url");
        std::getline(in, url);
    }
    ~BenchPostgres() {
        if (started && !Script("stop")) {
            return;
        }
        rmdir(folder);
    }
    BenchPostgres(const BenchPostgres&) = delete;
    BenchPostgres& operator=(const BenchPostgres&) = delete;

private:
    bool Script(const char* verb) const {
        const std::string command = std::string("bash ") + ATSMS_POSTGRES_SERVER_SCRIPT + " " +
                                    verb + " " + folder + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
};

// The database URL of the run's server, empty when it could not be started.
inline const std::string& BenchPostgresUrl() {
    static BenchPostgres server;
    return server.url;
}

// Starts a simulator whose terminal is linked at link; its pid, -1 when it cannot be started.
inline pid_t StartSimulator(const std::string& link) {
    const pid_t sim = fork();
    if (sim == 0) {
        // The simulator's first line, its terminal's path, is not the benchmark's output.
        if (freopen("/dev/null", "w", stdout) == nullptr) {
            _exit(127);
        }
        execl(ATSMS_SIM_PROGRAM, ATSMS_SIM_PROGRAM, "--link", link.c_str(), "--capacity", "255",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return sim;
}

// Waits up to two seconds for a simulator's link to appear.
inline void WaitForLink(const std::string& link) {
    for (int i = 0; i < 100 && access(link.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace atsms::bench

#endif
