// Feeds arbitrary client bytes to the simulator's AT interpreter in pieces (split at 0xFF);
// between pieces time passes, so that messages on their way and status reports come due,
// a 0xFE piece hangs up and a 0xFD piece unplugs the modem or plugs it in again. The
// input's length chooses the device profile played. Any crash, hang or sanitizer report
// fails.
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
    config.meCapacity = 2;
    config.srCapacity = 2;
    const auto& profiles = atsms::sim::DeviceProfiles();
    config.UseDevice(profiles[size % profiles.size()]);
    atsms::sim::AtInterpreter at(config, storage, clock);

    std::string piece;
    const auto deliver = [&] {
        if (piece == "\xFE") {
            at.Hangup();
            Check(!at.InPduPrompt());
        } else if (piece == "\xFD") {
            if (at.Plugged()) {
                at.Unplug();
                Check(at.Receive("AT\r").empty());
            } else {
                at.Plug();
            }
        } else {
            at.Receive(piece);
        }
        piece.clear();
        clock.now += 1500ms;
        at.Tick();
        for (atsms::sim::MessageMemory m :
             {atsms::sim::MEM_SM, atsms::sim::MEM_ME, atsms::sim::MEM_SR}) {
            Check(at.Memory(m).Used() <= at.Memory(m).Capacity());
        }
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            deliver();
        } else {
            piece.push_back(static_cast<char>(data[i]));
        }
    }
    deliver();
    // Whatever is still on its way comes due, once the storages have room for it.
    at.Hangup();
    at.Plug();
    for (int round = 0; round < 8 && at.NextEvent().has_value(); ++round) {
        clock.now = std::max(clock.now, *at.NextEvent());
        at.Tick();
        at.Receive("AT+CPMS=\"SM\";+CMGD=1,4;+CPMS=\"ME\";+CMGD=1,4;+CPMS=\"SR\";+CMGD=1,4\r");
    }
    return 0;
}
