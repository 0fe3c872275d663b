// Messages per second through the gateway service: the API, the queue in an SQLite file
// (WAL, every commit on disk) and a modem worker, against atsms-sim on a pseudo-terminal
// answering at once. PostOnly is the API and the database alone; PostAndSend a batch posted
// and waited for until every message is sent.
#include <httplib.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "atsmsd/Api.h"
#include "atsmsd/ModemWorker.h"
#include "atsmsd/SqliteStore.h"
#include "atsmsd/Time.h"

namespace {

using namespace atsms::smsd;

constexpr const char* kToken = "bench-token";
constexpr int kBatch = 20;

// The service in this process against a simulator of its own.
struct Gateway {
    char folder[32] = "/tmp/atsmsd_bench_XXXXXX";
    pid_t sim = -1;
    std::string link;
    std::unique_ptr<CSqliteStore> store;
    std::unique_ptr<CModemBoard> board;
    std::ostringstream logText;
    std::unique_ptr<CLog> log;
    CWakeup wakeup;
    std::unique_ptr<CModemWorker> worker;
    std::unique_ptr<CApiServer> api;
    std::unique_ptr<httplib::Client> client;
    bool ready = false;

    Gateway() {
        if (mkdtemp(folder) == nullptr || access(ATSMS_SIM_PROGRAM, X_OK) != 0) {
            return;
        }
        link = std::string(folder) + "/modem";
        sim = fork();
        if (sim == 0) {
            execl(ATSMS_SIM_PROGRAM, ATSMS_SIM_PROGRAM, "--link", link.c_str(), "--capacity", "255",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && access(link.c_str(), F_OK) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        store = std::make_unique<CSqliteStore>(std::string(folder) + "/atsmsd.db");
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
        api = std::make_unique<CApiServer>(*store, *board, *log, kToken, 65536,
                                           [this] { wakeup.Notify(); });
        if (!api->Start("127.0.0.1", 0)) {
            return;
        }
        client = std::make_unique<httplib::Client>("127.0.0.1", api->GetPort());
        client->set_bearer_token_auth(kToken);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        worker->Start();
        for (int i = 0; i < 250 && !board->Snapshot()[0].connected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ready = board->Snapshot()[0].connected;
    }

    ~Gateway() {
        wakeup.Stop();
        if (worker) {
            worker->Join();
        }
        if (api) {
            api->Stop();
        }
        if (sim > 0) {
            kill(sim, SIGTERM);
            waitpid(sim, nullptr, 0);
        }
        for (const char* name : {"/atsmsd.db", "/atsmsd.db-wal", "/atsmsd.db-shm"}) {
            unlink((std::string(folder) + name).c_str());
        }
        rmdir(folder);
    }

    bool Post() {
        const httplib::Result result =
            client->Post("/v1/messages", R"({"to":"+4930123456","text":"Grüße aus dem Benchmark"})",
                         "application/json");
        return result && result->status == 201;
    }

    bool AllSent() {
        return store->ListMessages(MessageState::Queued, 0, 1).empty() &&
               store->ListMessages(MessageState::Sending, 0, 1).empty();
    }
};

Gateway& Shared() {
    static Gateway gateway;
    return gateway;
}

void BM_PostOnly(benchmark::State& state) {
    Gateway& gateway = Shared();
    if (!gateway.ready) {
        state.SkipWithError("no simulator (atsms-sim) or the service did not start");
        return;
    }
    for (auto _ : state) {
        if (!gateway.Post()) {
            state.SkipWithError("POST failed");
            return;
        }
    }
    state.counters["messages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Let the worker drain the queue before the next benchmark.
    while (!gateway.AllSent()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void BM_PostAndSend(benchmark::State& state) {
    Gateway& gateway = Shared();
    if (!gateway.ready) {
        state.SkipWithError("no simulator (atsms-sim) or the service did not start");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            if (!gateway.Post()) {
                state.SkipWithError("POST failed");
                return;
            }
        }
        while (!gateway.AllSent()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    state.counters["messages_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PostOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostAndSend)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
