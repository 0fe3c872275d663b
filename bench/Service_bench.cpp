// The service's workers and intake against atsms-sim on pseudo-terminals (each modem a
// simulator of its own, answering at once), with the queue in an SQLite file (WAL, every
// commit on disk) or on a PostgreSQL server of the benchmark's own
// (tests/atsmsd/postgres_server.sh; ATSMS_BENCH_POSTGRES names another):
// - BM_FullQueue: messages per second that N workers send from a full queue;
// - BM_PostToSend: a POST's wait until its worker writes AT+CMGS, on an idle service;
// - BM_IdleCpu: the process's CPU time per second and modem while N connected workers wait;
// - BM_Intake: accepted POSTs per second from 50 keep-alive clients at once.
#include <httplib.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "atsmsd/Api.h"
#include "atsmsd/ModemWorker.h"
#include "atsmsd/SqliteStore.h"
#include "atsmsd/Time.h"
#include "bench/BenchProcesses.h"
#if defined(ATSMS_SMSD_POSTGRES)
#include "atsmsd/PgStore.h"
#endif

namespace {

using namespace atsms::smsd;
using Clock = std::chrono::steady_clock;

constexpr const char* kToken = "bench-token";
constexpr const char* kBody = R"({"to":"+4930123456","text":"Grüße aus dem Benchmark"})";
constexpr int kPerModem = 100;

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0) +
           (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0);
}

std::string PostgresUrl() {
#if defined(ATSMS_SMSD_POSTGRES)
    return atsms::bench::BenchPostgresUrl();
#else
    return std::string();
#endif
}

// The modem link, noting when a send begins (its AT+CMGS is the first thing it writes).
class CStampedLink : public CModemLink {
public:
    CStampedLink(const std::string& port, std::atomic<std::int64_t>& stamp)
        : CModemLink(port, 9600, "", ""), m_stamp(stamp) {}
    SendAttempt Send(const std::string& to, const std::string& text,
                     const SendOptions& options) override {
        m_stamp = SteadyNs();
        return CModemLink::Send(to, text, options);
    }

private:
    std::atomic<std::int64_t>& m_stamp;
};

// One service in this process: its store, N modems each on its own simulator, the API.
struct Service {
    char folder[32] = "/tmp/atsmsd_bench_XXXXXX";
    std::vector<pid_t> sims;
    std::vector<std::string> links;
    std::unique_ptr<IStore> store;
    std::unique_ptr<CModemBoard> board;
    std::ostringstream logText;
    std::unique_ptr<CLog> log;
    CWakeup wakeup;
    std::atomic<std::int64_t> sendStamp{0};
    std::vector<std::unique_ptr<CModemWorker>> workers;
    std::unique_ptr<CApiServer> api;
    std::string why;

    Service(int modems, bool postgres) {
        if (mkdtemp(folder) == nullptr || access(ATSMS_SIM_PROGRAM, X_OK) != 0) {
            why = "no simulator (atsms-sim)";
            return;
        }
        if (postgres) {
#if defined(ATSMS_SMSD_POSTGRES)
            const std::string url = PostgresUrl();
            if (url.empty()) {
                why = "no PostgreSQL server (the Debian package postgresql)";
                return;
            }
            // Each service a database of its own: a fresh queue.
            static int count = 0;
            const std::string name =
                "bench_" + std::to_string(getpid()) + "_" + std::to_string(++count);
            CPgConnection admin;
            if (!admin.Open(url) || !admin.Execute(("CREATE DATABASE " + name).c_str())) {
                why = "cannot create a database";
                return;
            }
            store = std::make_unique<CPgStore>(url.substr(0, url.rfind('/') + 1) + name, "bench");
#endif
        } else {
            store = std::make_unique<CSqliteStore>(std::string(folder) + "/atsmsd.db");
        }
        log = std::make_unique<CLog>(logText, false);
        if (!store || !store->Open()) {
            why = "the store did not open";
            return;
        }
        for (int i = 0; i < modems; ++i) {
            links.push_back(std::string(folder) + "/modem" + std::to_string(i));
            const pid_t sim = atsms::bench::StartSimulator(links.back());
            sims.push_back(sim);
        }
        for (const std::string& link : links) {
            atsms::bench::WaitForLink(link);
        }
        board = std::make_unique<CModemBoard>(links);
        // As the service plans its modems: each may send any message, the load spread.
        SendPlan plan;
        for (const std::string& link : links) {
            plan.modems.push_back(PlannedModem{link, ModemLimits{}});
        }
        store->SetSendPlan(plan);
        store->SetWakeOnPass([this] { wakeup.Notify(); });
        for (const std::string& link : links) {
            ModemConfig modem;
            modem.port = link;
            modem.pollMs = 60'000;
            workers.push_back(std::make_unique<CModemWorker>(
                modem, WorkerPolicy{}, *store, *board, *log, wakeup,
                [this, link] { return std::make_unique<CStampedLink>(link, sendStamp); }, NowMs));
            workers.back()->Start();
        }
        api = std::make_unique<CApiServer>(*store, *board, *log, kToken, 65536,
                                           [this] { wakeup.Notify(); });
        if (!api->Start("127.0.0.1", 0)) {
            why = "the API did not start";
            return;
        }
        for (int i = 0; i < 250 && !AllConnected(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!AllConnected()) {
            why = "a worker did not connect";
        }
    }

    ~Service() {
        if (api) {
            api->Stop();
        }
        wakeup.Stop();
        for (auto& worker : workers) {
            worker->Join();
        }
        workers.clear();
        api.reset();
        store.reset();
        for (pid_t sim : sims) {
            kill(sim, SIGTERM);
            waitpid(sim, nullptr, 0);
        }
        for (const char* name : {"/atsmsd.db", "/atsmsd.db-wal", "/atsmsd.db-shm"}) {
            unlink((std::string(folder) + name).c_str());
        }
        rmdir(folder);
    }

    bool AllConnected() {
        for (const ModemStatus& status : board->Snapshot()) {
            if (!status.connected) {
                return false;
            }
        }
        return true;
    }

    bool AllSent() {
        return store->ListMessages(MessageState::Queued, 0, 1).empty() &&
               store->ListMessages(MessageState::Sending, 0, 1).empty();
    }

    std::unique_ptr<httplib::Client> Client() {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", api->GetPort());
        client->set_bearer_token_auth(kToken);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        return client;
    }
};

double Percentile(std::vector<double>& values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// range(0): modems; range(1): 1 for PostgreSQL.
void BM_FullQueue(benchmark::State& state) {
    const int modems = static_cast<int>(state.range(0));
    Service service(modems, state.range(1) == 1);
    if (!service.why.empty()) {
        state.SkipWithError(service.why.c_str());
        return;
    }
    OutgoingRequest request;
    request.to = "+4930123456";
    request.text = "Grüße aus dem Benchmark";
    const int batch = kPerModem * modems;
    for (auto _ : state) {
        state.PauseTiming();
        // Queued while the workers wait for the news: a full queue when they wake.
        for (int i = 0; i < batch; ++i) {
            if (service.store->AddMessage(request, NowMs()) < 0) {
                state.SkipWithError("the message could not be queued");
                return;
            }
        }
        state.ResumeTiming();
        service.wakeup.Notify();
        while (!service.AllSent()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    state.counters["messages_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullQueue)
    ->ArgNames({"modems", "postgres"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PostToSend(benchmark::State& state) {
    Service service(1, false);
    if (!service.why.empty()) {
        state.SkipWithError(service.why.c_str());
        return;
    }
    const std::unique_ptr<httplib::Client> client = service.Client();
    std::vector<double> latencies;
    for (auto _ : state) {
        const std::int64_t start = SteadyNs();
        const httplib::Result result = client->Post("/v1/messages", kBody, "application/json");
        if (!result || result->status != 201) {
            state.SkipWithError("a POST failed");
            return;
        }
        while (service.sendStamp < start) {
            std::this_thread::yield();
        }
        latencies.push_back(static_cast<double>(service.sendStamp - start) / 1e6);
        state.PauseTiming();
        while (!service.AllSent()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Idle again: the worker back in its wait on the modem.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = Percentile(latencies, 0.5);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
}
BENCHMARK(BM_PostToSend)->UseRealTime()->Unit(benchmark::kMillisecond);

// One iteration is 500 ms of waiting workers.
void BM_IdleCpu(benchmark::State& state) {
    const int modems = static_cast<int>(state.range(0));
    Service service(modems, false);
    if (!service.why.empty()) {
        state.SkipWithError(service.why.c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double cpuMs = 0;
    double wallMs = 0;
    for (auto _ : state) {
        const double cpu = ProcessCpuMs();
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cpuMs += ProcessCpuMs() - cpu;
        wallMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    state.counters["cpu_ms_per_s_per_modem"] = cpuMs / (wallMs / 1000.0) / modems;
}
BENCHMARK(BM_IdleCpu)
    ->ArgName("modems")
    ->Arg(1)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 50 keep-alive clients, each on its own thread, 20 POSTs each per iteration; no modem sends
// meanwhile (the workers' claims would share the store).
void BM_Intake(benchmark::State& state) {
    Service service(0, state.range(0) == 1);
    if (!service.why.empty()) {
        state.SkipWithError(service.why.c_str());
        return;
    }
    constexpr int kClients = 50;
    constexpr int kRound = 20;
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(service.Client());
    }
    std::atomic<int> failed{0};
    std::int64_t accepted = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (auto& client : clients) {
            threads.emplace_back([&failed, raw = client.get()] {
                for (int i = 0; i < kRound; ++i) {
                    const httplib::Result result =
                        raw->Post("/v1/messages", kBody, "application/json");
                    if (!result || result->status != 201) {
                        ++failed;
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        accepted += kClients * kRound;
    }
    if (failed > 0) {
        state.SkipWithError("POSTs failed");
    }
    state.counters["posts_per_s"] =
        benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Intake)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
