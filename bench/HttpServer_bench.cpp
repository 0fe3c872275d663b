// The service's HTTP layer under many connections: the API over an SQLite file (WAL, every
// commit on disk), with idle keep-alive connections open, and with many keep-alive clients
// posting at once. The latencies are counters (ms): a request held behind idle connections
// shows as a latency of the keep-alive time.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "atsmsd/Api.h"
#include "atsmsd/SqliteStore.h"

namespace {

using namespace atsms::smsd;
using Clock = std::chrono::steady_clock;

constexpr const char* kToken = "bench-token";
constexpr const char* kBody = R"({"to":"+491710000001","text":"bench"})";

struct Service {
    char folder[32] = "/tmp/atsmsd_http_bench_XXXXXX";
    std::unique_ptr<CSqliteStore> store;
    CModemBoard board{{"/dev/bench"}};
    std::ostringstream logText;
    CLog log{logText, false};
    std::unique_ptr<CApiServer> api;
    bool ready = false;

    Service() {
        if (mkdtemp(folder) == nullptr) {
            return;
        }
        store = std::make_unique<CSqliteStore>(std::string(folder) + "/atsmsd.db");
        api = std::make_unique<CApiServer>(*store, board, log, kToken, 65536, nullptr);
        ready = store->Open() && api->Start("127.0.0.1", 0);
    }
    ~Service() {
        if (api) {
            api->Stop();
        }
        api.reset();
        store.reset();
        const std::string path(folder);
        for (const char* suffix : {"/atsmsd.db", "/atsmsd.db-wal", "/atsmsd.db-shm"}) {
            unlink((path + suffix).c_str());
        }
        rmdir(folder);
    }
};

// A connection that made one request and now stays open, idle.
int IdleConnection(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    const std::string request = "GET /v1/modems HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer " +
                                std::string(kToken) + "\r\n\r\n";
    char answer[4096];
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0 ||
        recv(fd, answer, sizeof answer, 0) <= 0) {
        close(fd);
        return -1;
    }
    return fd;
}

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Percentile(std::vector<double>& values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

// A POST on a new connection while 200 idle keep-alive connections are open.
void BM_PostPastIdleConnections(benchmark::State& state) {
    Service service;
    if (!service.ready) {
        state.SkipWithError("the service did not start");
        return;
    }
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(IdleConnection(service.api->GetPort()));
        if (idle.back() < 0) {
            state.SkipWithError("an idle connection could not be made");
            return;
        }
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        httplib::Client client("127.0.0.1", service.api->GetPort());
        client.set_bearer_token_auth(kToken);
        const httplib::Result result = client.Post("/v1/messages", kBody, "application/json");
        latencies.push_back(Ms(Clock::now() - start));
        if (!result || result->status != 201) {
            state.SkipWithError("a POST failed");
            break;
        }
    }
    for (int fd : idle) {
        close(fd);
    }
    state.counters["p50_ms"] = Percentile(latencies, 0.5);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
}
BENCHMARK(BM_PostPastIdleConnections)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50 keep-alive clients posting at once, each on its own thread; one iteration is a round of
// 20 POSTs from each.
void BM_KeepAliveClientsPosting(benchmark::State& state) {
    Service service;
    if (!service.ready) {
        state.SkipWithError("the service did not start");
        return;
    }
    constexpr int kClients = 50;
    constexpr int kRound = 20;
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", service.api->GetPort()));
        clients.back()->set_bearer_token_auth(kToken);
        clients.back()->set_keep_alive(true);
        clients.back()->set_tcp_nodelay(true);
    }
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<int> failed{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (auto& client : clients) {
            threads.emplace_back([&, raw = client.get()] {
                std::vector<double> own;
                for (int i = 0; i < kRound; ++i) {
                    const Clock::time_point start = Clock::now();
                    const httplib::Result result =
                        raw->Post("/v1/messages", kBody, "application/json");
                    own.push_back(Ms(Clock::now() - start));
                    if (!result || result->status != 201) {
                        ++failed;
                    }
                }
                std::lock_guard<std::mutex> lock(mutex);
                latencies.insert(latencies.end(), own.begin(), own.end());
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    if (failed > 0) {
        state.SkipWithError("POSTs failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(latencies.size()));
    state.counters["p50_ms"] = Percentile(latencies, 0.5);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
}
BENCHMARK(BM_KeepAliveClientsPosting)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
