// Feeds arbitrary client bytes to the simulator's AT interpreter in pieces (split at 0xFF);
// between pieces time passes, so that messages on their way and status reports come due,
// and a 0xFE piece hangs up. Any crash, hang or sanitizer report fails.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/AtInterpreter.h"
#include "sim/Clock.h"
#include "sim/Storage.h"

namespace {

class Clock final : public atsms::sim::Clock {
public:
    atsms::sim::Micros Now() const override { return now; }
    atsms::sim::Timestamp WallNow() const override { return {2025, 12, 31, 23, 59, 59, 4}; }
    atsms::sim::Micros now{0};
};

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace std::chrono_literals;
    Clock clock;
    atsms::sim::Storage storage(3);  // small, so that the fuzzer fills it
    atsms::sim::ModemConfig config;
    config.reportDelay = 2s;
    config.loopbackDelay = 1s;
    config.failSends = {{3, 500}};
    atsms::sim::AtInterpreter at(config, storage, clock);

    std::string piece;
    const auto deliver = [&] {
        if (piece == "\xFE") {
            at.Hangup();
            Check(!at.InPduPrompt());
        } else {
            at.Receive(piece);
        }
        piece.clear();
        clock.now += 1500ms;
        at.Tick();
        Check(storage.Used() <= storage.Capacity());
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            deliver();
        } else {
            piece.push_back(static_cast<char>(data[i]));
        }
    }
    deliver();
    // Whatever is still on its way comes due, once the storage has room for it.
    at.Hangup();
    for (int round = 0; round < 8 && at.NextEvent().has_value(); ++round) {
        clock.now = std::max(clock.now, *at.NextEvent());
        at.Tick();
        at.Receive("AT+CMGD=1,4\r");
    }
    return 0;
}
