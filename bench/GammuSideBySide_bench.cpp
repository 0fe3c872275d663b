// The PDU decoder against libGammu's on the same received messages in the same run: each
// iteration decodes a batch with one and then a batch with the other, so that both see the same
// load, and the counters give each one's time per message and their ratio.
#include <benchmark/benchmark.h>
#include <gammu.h>

#include <chrono>
#include <cstring>
#include <string>

#include "SamplePDUs.h"
#include "pdu/SMSPDU.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 16;

// The PDU's hexadecimal digits, without the line ends and OK that follow them.
std::string HexOf(const char* pduText) {
    const std::string text = pduText;
    return text.substr(0, text.find('\r'));
}

// From the hexadecimal text a modem lists to the text in UTF-8, as a reader of messages needs
// it: atsms decodes the hexadecimal text itself, libGammu its octets.
class AtsmsDecoder {
public:
    explicit AtsmsDecoder(const char* pduText) : m_text(pduText) {}
    const std::string& Decode() {
        m_pdu.m_strPDU = m_text;
        m_pdu.Decode();
        return m_pdu.m_strTextUTF8;
    }

private:
    std::string m_text;
    atsms::CSMSPDU m_pdu;
};

class GammuDecoder {
public:
    explicit GammuDecoder(const char* pduText) : m_hex(HexOf(pduText)) {}
    const char* Decode() {
        DecodeHexBin(m_octets, reinterpret_cast<const unsigned char*>(m_hex.data()), m_hex.size());
        size_t end = 0;
        if (GSM_DecodePDUFrame(GSM_GetGlobalDebug(), &m_sms, m_octets, m_hex.size() / 2, &end,
                               TRUE) != ERR_NONE) {
            return nullptr;
        }
        EncodeUTF8(m_utf8, m_sms.Text);
        return m_utf8;
    }

private:
    std::string m_hex;
    unsigned char m_octets[200] = {};
    GSM_SMSMessage m_sms = {};
    char m_utf8[4 * (GSM_MAX_SMS_LENGTH + 1)] = {};
};

void SideBySide(benchmark::State& state, const char* pduText) {
    AtsmsDecoder atsmsDecoder(pduText);
    GammuDecoder gammuDecoder(pduText);
    const char* gammuText = gammuDecoder.Decode();
    if (gammuText == nullptr || atsmsDecoder.Decode() != gammuText) {
        state.SkipWithError("the two decoders read different texts");
        return;
    }
    Clock::duration atsmsTime{};
    Clock::duration gammuTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int k = 0; k < kBatch; ++k) {
            benchmark::DoNotOptimize(atsmsDecoder.Decode().data());
        }
        const Clock::time_point middle = Clock::now();
        for (int k = 0; k < kBatch; ++k) {
            benchmark::DoNotOptimize(gammuDecoder.Decode());
        }
        gammuTime += Clock::now() - middle;
        atsmsTime += middle - start;
    }
    const double messages = static_cast<double>(state.iterations()) * kBatch;
    const double atsmsNs = std::chrono::duration<double, std::nano>(atsmsTime).count() / messages;
    const double gammuNs = std::chrono::duration<double, std::nano>(gammuTime).count() / messages;
    state.counters["atsms_ns"] = atsmsNs;
    state.counters["gammu_ns"] = gammuNs;
    state.counters["gammu/atsms"] = atsmsNs > 0 ? gammuNs / atsmsNs : 0;
}

// 70 Cyrillic characters in UCS2; goal: atsms at least 4 times as fast.
void DecodeUCS2_70SideBySide(benchmark::State& state) {
    SideBySide(state, atsms_bench::kDeliverUCS2_70);
}
BENCHMARK(DecodeUCS2_70SideBySide);

// 160 characters of 7-bit text.
void DecodeGSM7_160SideBySide(benchmark::State& state) {
    SideBySide(state, atsms_bench::kDeliver160);
}
BENCHMARK(DecodeGSM7_160SideBySide);

}  // namespace

BENCHMARK_MAIN();
