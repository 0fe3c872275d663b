// Messages per second through services that share one PostgreSQL database: each service a
// queue under its own instance name with a modem worker against its own atsms-sim on a
// pseudo-terminal, answering at once. A batch of 40 is queued and waited for until every
// message is sent, with one service and with two; the server is one of the benchmark's own
// (tests/atsmsd/postgres_server.sh), or ATSMS_BENCH_POSTGRES names a database URL.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "atsmsd/ModemWorker.h"
#include "atsmsd/PgStore.h"
#include "atsmsd/Time.h"
#include "bench/BenchProcesses.h"

namespace {

using namespace atsms::smsd;

constexpr int kBatch = 40;

// One service: its store on the shared database, its simulator and its worker.
struct Service {
    char folder[32] = "/tmp/atsmsd_bench_XXXXXX";
    pid_t sim = -1;
    std::string link;
    std::unique_ptr<CPgStore> store;
    std::unique_ptr<CModemBoard> board;
    std::ostringstream logText;
    std::unique_ptr<CLog> log;
    CWakeup wakeup;
    std::unique_ptr<CModemWorker> worker;
    bool ready = false;

    Service(const std::string& url, const std::string& instance) {
        if (url.empty() || mkdtemp(folder) == nullptr || access(ATSMS_SIM_PROGRAM, X_OK) != 0) {
            return;
        }
        link = std::string(folder) + "/modem";
        sim = atsms::bench::StartSimulator(link);
        atsms::bench::WaitForLink(link);
        store = std::make_unique<CPgStore>(url, instance);
        board = std::make_unique<CModemBoard>(std::vector<std::string>{link});
        log = std::make_unique<CLog>(logText, false);
        if (!store->Open()) {
            return;
        }
        ModemConfig modem;
        modem.port = link;
        modem.pollMs = 60'000;
        worker = std::make_unique<CModemWorker>(
            modem, WorkerPolicy{}, *store, *board, *log, wakeup,
            [modem] { return std::make_unique<CModemLink>(modem.port, 9600, "", ""); }, NowMs);
        worker->Start();
        for (int i = 0; i < 250 && !board->Snapshot()[0].connected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ready = board->Snapshot()[0].connected;
    }

    ~Service() {
        wakeup.Stop();
        if (worker) {
            worker->Join();
        }
        if (sim > 0) {
            kill(sim, SIGTERM);
            waitpid(sim, nullptr, 0);
        }
        rmdir(folder);
    }
};

// The services of one benchmark, kept for its repetitions; those of the one before are
// stopped first, so that their workers take no messages of this one.
std::vector<std::unique_ptr<Service>>& Services(int count) {
    static int current = 0;
    static std::vector<std::unique_ptr<Service>> services;
    if (current != count) {
        services.clear();
        current = count;
    }
    while (static_cast<int>(services.size()) < count) {
        services.push_back(std::make_unique<Service>(
            atsms::bench::BenchPostgresUrl(),
            "bench" + std::to_string(count) + "_" + std::to_string(services.size() + 1)));
    }
    return services;
}

bool AllSent(CPgStore& store) {
    return store.ListMessages(MessageState::Queued, 0, 1).empty() &&
           store.ListMessages(MessageState::Sending, 0, 1).empty();
}

void BM_SharedQueue(benchmark::State& state) {
    if (atsms::bench::BenchPostgresUrl().empty()) {
        state.SkipWithError("no PostgreSQL server (the Debian package postgresql)");
        return;
    }
    std::vector<std::unique_ptr<Service>>& services = Services(static_cast<int>(state.range(0)));
    for (const auto& service : services) {
        if (!service->ready) {
            state.SkipWithError("no simulator (atsms-sim) or a service did not start");
            return;
        }
    }
    CPgStore& queue = *services.front()->store;
    OutgoingRequest request;
    request.to = "+4930123456";
    request.text = "Grüße aus dem Benchmark";
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            if (queue.AddMessage(request, NowMs()) < 0) {
                state.SkipWithError("the message could not be queued");
                return;
            }
        }
        for (const auto& service : services) {
            service->wakeup.Notify();
        }
        while (!AllSent(queue)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    state.counters["messages_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SharedQueue)
    ->ArgName("services")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
