#include "sim/Transcript.h"

#include <cstdio>

#include "text/Escape.h"

namespace atsms::sim {

void Transcript::Write(const char* direction, const std::string& bytes, Micros now, bool escape) {
    if (m_pOut == nullptr || bytes.empty()) {
        return;
    }
    long long ms = (now - m_start).count() / 1000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%5lld.%03lld] ", ms / 1000, ms % 1000);
    *m_pOut << stamp << direction << ' '
            << (escape ? EscapeForLog(bytes, HighBytes::kAsHex) : bytes) << '\n';
    m_pOut->flush();
}

}  // namespace atsms::sim
