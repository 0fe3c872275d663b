// The reverse of both alphabet tables, made once from them: a direct table for the first 256
// characters, and a short list for the Greek capitals and the euro sign above them.
#include "pdu/GSMCharacterCodes.h"

#include "pdu/GSMDefaultAlphabet.h"

namespace atsms {

namespace {

constexpr int kMaxHighEntries = 16;  // the ten Greek capitals and the euro sign

struct HighEntry {
    char32_t character;
    GSMCodes codes;
};

struct ReverseTables {
    GSMCodes low[256];
    HighEntry high[kMaxHighEntries];
    int highCount;
};

void Add(ReverseTables& tables, char32_t c, GSMCodes codes) {
    if (c < 256) {
        if (tables.low[c].count == 0) {
            tables.low[c] = codes;
        }
        return;
    }
    if (tables.highCount < kMaxHighEntries) {
        tables.high[tables.highCount++] = {c, codes};
    }
}

ReverseTables MakeReverseTables() {
    ReverseTables tables{};
    for (int code = 0; code < 128; ++code) {
        const unsigned char septet = static_cast<unsigned char>(code);
        if (code != kGSMEscape) {  // the escape is shown as a blank, which is code 32
            Add(tables, GSMDefaultCharacter(code), {1, {septet, 0}});
        }
        const char32_t extended = GSMExtensionCharacter(code);
        if (extended != 0 && code != kGSMEscape) {
            Add(tables, extended, {2, {static_cast<unsigned char>(kGSMEscape), septet}});
        }
    }
    return tables;
}

const ReverseTables& Tables() {
    static const ReverseTables tables = MakeReverseTables();
    return tables;
}

}  // namespace

const GSMCodes* GSMCodesOfFirst256() {
    return Tables().low;
}

GSMCodes GSMCodesOf(char32_t c) {
    const ReverseTables& tables = Tables();
    if (c < 256) {
        return tables.low[c];
    }
    for (int k = 0; k < tables.highCount; ++k) {
        if (tables.high[k].character == c) {
            return tables.high[k].codes;
        }
    }
    return {0, {0, 0}};
}

}  // namespace atsms
