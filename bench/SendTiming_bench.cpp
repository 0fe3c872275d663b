// A send and a read on a prepared modem, in real time through a pseudo-terminal to a
// scripted modem: wall time against the fixed waits the dialogue must take, and the CPU
// time the whole process spends meanwhile. The waits must sleep, not spin: a whole send
// should cost well under 20 ms of CPU. The same send under answer pacing shows what the
// fixed pauses cost: it has no waits but the modem's own answers.
#include <time.h>

#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include <atsms/GSMModem.h>

#include "support/PtyModem.h"

namespace {

using atsms::test::PtyModem;

constexpr double kSendWaitsMs = 2000 + 5000;
constexpr double kReadWaitsMs = 5000 + 1000;
constexpr double kCpuTargetMs = 20;

double ProcessCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One modem per pacing, prepared by a first send, which also leaves a status report in the
// modem's storage for the read.
struct Session {
    PtyModem pty;
    CGSMModem modem;
    bool ready = false;

    explicit Session(int pacing) {
        if (!pty.IsOpen()) {
            return;
        }
        modem.SetPacing(pacing);
        modem.SetReadTimeout(1500);
        modem.SetServiceCenterAddress("+491710760000");
        ready = modem.Connect(pty.SlavePath().c_str(), 9600, 8, 0, 0) &&
                modem.DoSendSMS("+4912345678", "hello", true, 1) >= 0;
    }
};

Session& PreparedSession(int pacing) {
    static Session fixed(atsms::PACING_FIXED);
    static Session answer(atsms::PACING_ANSWER);
    return pacing == atsms::PACING_ANSWER ? answer : fixed;
}

void Report(benchmark::State& state, double wallMs, double cpuMs, double waitsMs) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wallMs / runs;
    state.counters["fixed_waits_ms"] = waitsMs;
    state.counters["beyond_waits_ms"] = wallMs / runs - waitsMs;
    state.counters["process_cpu_ms"] = cpuMs / runs;
    state.counters["cpu_target_ms"] = kCpuTargetMs;
    state.SetLabel(cpuMs / runs < kCpuTargetMs ? "CPU under target" : "CPU OVER TARGET");
}

template <typename Call>
void Measure(benchmark::State& state, int pacing, double waitsMs, Call call) {
    Session& session = PreparedSession(pacing);
    if (!session.ready) {
        state.SkipWithError("no prepared modem on a pseudo-terminal");
        return;
    }
    double wallMs = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double wall0 = WallMs();
        const double cpu0 = ProcessCpuMs();
        const int result = call(session.modem);
        cpuMs += ProcessCpuMs() - cpu0;
        wallMs += WallMs() - wall0;
        if (result < 0 || result == 255) {
            state.SkipWithError("the call failed");
            return;
        }
    }
    Report(state, wallMs, cpuMs, waitsMs);
}

int SendHello(CGSMModem& modem) {
    return modem.DoSendSMS("+4912345678", "hello", true, 1);
}

void BM_SendOnPreparedModem(benchmark::State& state) {
    Measure(state, atsms::PACING_FIXED, kSendWaitsMs, SendHello);
}

void BM_ReadOnPreparedModem(benchmark::State& state) {
    Measure(state, atsms::PACING_FIXED, kReadWaitsMs,
            [](CGSMModem& modem) { return modem.DoReadSMS(); });
}

void BM_SendOnPreparedModemAnswerPaced(benchmark::State& state) {
    Measure(state, atsms::PACING_ANSWER, 0, SendHello);
}

void BM_ReadOnPreparedModemAnswerPaced(benchmark::State& state) {
    Measure(state, atsms::PACING_ANSWER, 0, [](CGSMModem& modem) { return modem.DoReadSMS(); });
}

// Each call takes seconds by design; one is enough to see the waits and the CPU cost.
BENCHMARK(BM_SendOnPreparedModem)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOnPreparedModem)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
// Without pauses a send takes milliseconds; each send stores the report that a read takes.
BENCHMARK(BM_SendOnPreparedModemAnswerPaced)
    ->Iterations(200)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOnPreparedModemAnswerPaced)
    ->Iterations(200)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
