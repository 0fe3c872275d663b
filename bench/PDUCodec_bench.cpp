// Speed of the PDU codec on full-length messages, and the heap allocations per operation.
#include <benchmark/benchmark.h>

#include <string>

#include "AllocationCount.h"
#include "SamplePDUs.h"
#include "pdu/DataCoding.h"
#include "pdu/GSMAlphabet.h"
#include "pdu/SMSPDU.h"
#include "pdu/SubmitEncoder.h"

namespace {

using atsms_bench::kDeliver160;
using atsms_bench::kDeliverUCS2_70;
using atsms_bench::kText160;

// The first of two parts of a long 7-bit message from the alphanumeric sender "MyBank": a
// concatenation header, one fill bit, then 153 characters.
const char kDeliverPart153[] =
    "00440BD0CDBC30EC5E03000052803121543080A00500032A0201A8E832285E4F8FD720B1FC7D7783CC6F3C48"
    "5D6FC3E7A0B7BD2C07D1D165103BACCF83C8EF33081693CD6835DB0D9703017E2A2ABA0C8AD7D3E335482C7F"
    "DFDD20F31B0F52D7DBF039E86D2FCB41747419C40EEBF320F2FB0C82C564335ACD76C3E540809F8A8A2E83E2"
    "F5F4780D12CBDF7737C8FCC683D4F5367C0E7ADBCB72101D5D06B1C3"
    "\r\n\r\nOK\r\n";

const char kStatusReport[] = "00062A0A919421436587528031215430805280312164408046\r\n\r\nOK\r\n";

// Reports the heap allocations per iteration of the benchmark it is made in.
class AllocationCounter {
public:
    explicit AllocationCounter(benchmark::State& state)
        : m_state(state), m_start(AllocationCount()) {}
    ~AllocationCounter() {
        m_state.counters["allocs/op"] = benchmark::Counter(
            static_cast<double>(AllocationCount() - m_start), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& m_state;
    std::size_t m_start;
};

std::string PackedText160() {
    std::string hex;
    atsms::PackSeptets(hex, kText160);
    return hex;
}

// Decodes pduText into the one record again and again, putting the PDU text back before every
// decoding since decoding consumes it; the record is left for the caller's check.
void DecodeRepeatedly(benchmark::State& state, const char* pduText, atsms::CSMSPDU& pdu) {
    const std::string text = pduText;
    AllocationCounter allocations(state);
    for (auto _ : state) {
        pdu.m_strPDU = text;
        benchmark::DoNotOptimize(pdu.Decode());
        benchmark::DoNotOptimize(pdu);
    }
}

void PackSeptets160(benchmark::State& state) {
    const std::string text = kText160;
    std::string hex;
    AllocationCounter allocations(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(atsms::PackSeptets(hex, text));
        benchmark::DoNotOptimize(hex.data());
    }
}
BENCHMARK(PackSeptets160);

// The output string new every time: the one allocation is the reserve of the output.
void PackSeptets160FreshOutput(benchmark::State& state) {
    const std::string text = kText160;
    AllocationCounter allocations(state);
    for (auto _ : state) {
        std::string hex;
        benchmark::DoNotOptimize(atsms::PackSeptets(hex, text));
        benchmark::DoNotOptimize(hex.data());
    }
}
BENCHMARK(PackSeptets160FreshOutput);

void UnpackSeptets160(benchmark::State& state) {
    const std::string hex = PackedText160();
    std::string text;
    AllocationCounter allocations(state);
    for (auto _ : state) {
        atsms::UnpackSeptets(hex, text, 160);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(UnpackSeptets160);

void UnpackSeptets160FreshOutput(benchmark::State& state) {
    const std::string hex = PackedText160();
    AllocationCounter allocations(state);
    for (auto _ : state) {
        std::string text;
        atsms::UnpackSeptets(hex, text, 160);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(UnpackSeptets160FreshOutput);

void EncodeSubmit160(benchmark::State& state) {
    atsms::CSMSPDU pdu;
    pdu.m_strPhoneNumber = "491701234567";
    pdu.m_bInternational = true;
    pdu.m_strText = kText160;
    AllocationCounter allocations(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pdu.EncodeSubmit());
        benchmark::DoNotOptimize(pdu.m_strPDU.data());
    }
}
BENCHMARK(EncodeSubmit160);

// As sending does it: a new record for every message.
void EncodeSubmit160FreshRecord(benchmark::State& state) {
    const std::string text = kText160;
    AllocationCounter allocations(state);
    for (auto _ : state) {
        atsms::CSMSPDU pdu;
        pdu.m_strPhoneNumber = "491701234567";
        pdu.m_bInternational = true;
        pdu.m_strText = text;
        benchmark::DoNotOptimize(pdu.EncodeSubmit());
        benchmark::DoNotOptimize(pdu.m_strPDU.data());
    }
}
BENCHMARK(EncodeSubmit160FreshRecord);

void DecodeDeliver160(benchmark::State& state) {
    atsms::CSMSPDU pdu;
    DecodeRepeatedly(state, kDeliver160, pdu);
    if (pdu.m_strText != kText160 || pdu.m_strTextUTF8 != kText160) {
        state.SkipWithError("the message did not decode");
    }
}
BENCHMARK(DecodeDeliver160);

// As receiving does it: a new record for every message.
void DecodeDeliver160FreshRecord(benchmark::State& state) {
    const std::string text = kDeliver160;
    AllocationCounter allocations(state);
    for (auto _ : state) {
        atsms::CSMSPDU pdu;
        pdu.m_strPDU = text;
        benchmark::DoNotOptimize(pdu.Decode());
        benchmark::DoNotOptimize(pdu.m_strText.data());
    }
}
BENCHMARK(DecodeDeliver160FreshRecord);

void DecodeDeliverUCS2_70(benchmark::State& state) {
    atsms::CSMSPDU pdu;
    DecodeRepeatedly(state, kDeliverUCS2_70, pdu);
    if (pdu.m_strText.size() != 70 || pdu.m_nAlphabet != atsms::kAlphabetUCS2) {
        state.SkipWithError("the message did not decode");
    }
}
BENCHMARK(DecodeDeliverUCS2_70);

void DecodeDeliverPart153(benchmark::State& state) {
    atsms::CSMSPDU pdu;
    DecodeRepeatedly(state, kDeliverPart153, pdu);
    if (pdu.m_strTextUTF8 != std::string(kText160, 153) || pdu.m_nConcatPart != 1 ||
        pdu.m_strPhoneNumber != "MyBank") {
        state.SkipWithError("the message did not decode");
    }
}
BENCHMARK(DecodeDeliverPart153);

void DecodeStatusReport(benchmark::State& state) {
    atsms::CSMSPDU pdu;
    DecodeRepeatedly(state, kStatusReport, pdu);
    if (pdu.m_nStatus != 70) {
        state.SkipWithError("the status report did not decode");
    }
}
BENCHMARK(DecodeStatusReport);

// A 1,000-character UTF-8 text: 100 times the piece, which has ten characters.
std::string Text1000(const std::string& piece) {
    std::string text;
    for (int k = 0; k < 100; ++k) {
        text += piece;
    }
    return text;
}

// Encodes a 1,000-character text into its parts into a reused message; expected parts checked.
void EncodeTextRepeatedly(benchmark::State& state, const std::string& text, std::size_t parts) {
    atsms::SubmitMessage message;
    const atsms::SubmitOptions options;
    AllocationCounter allocations(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            atsms::EncodeSubmitMessage("491701234567", true, text, options, message));
        benchmark::DoNotOptimize(message.parts.data());
    }
    if (message.parts.size() != parts) {
        state.SkipWithError("the text did not give the expected parts");
    }
}

// 7-bit text with accents and a euro sign: 1,100 septets in 8 parts of 153.
void EncodeText1000GSM7(benchmark::State& state) {
    EncodeTextRepeatedly(state,
                         Text1000("Gr\xC3\xBC\xC3\x9F"
                                  "e 5\xE2\x82\xAC. "),
                         8);
}
BENCHMARK(EncodeText1000GSM7);

// Cyrillic with an emoji: UCS2, 1,100 units in 17 parts of 67 (a pair never split).
void EncodeText1000UCS2(benchmark::State& state) {
    EncodeTextRepeatedly(
        state, Text1000("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80!!"), 17);
}
BENCHMARK(EncodeText1000UCS2);

}  // namespace

BENCHMARK_MAIN();
