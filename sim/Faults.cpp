#include "sim/Faults.h"

#include <algorithm>

namespace atsms::sim {

void OutputLine::Push(const std::string& bytes, Micros now) {
    if (m_faults.silent || bytes.empty()) {
        return;
    }
    Micros start = std::max(now + m_faults.delay, m_lineFreeAt);
    if (m_faults.byteTime.count() <= 0) {
        m_aQueue.push_back({start, bytes});
        m_lineFreeAt = start;
        return;
    }
    // Each chunk may be written when its last byte would have arrived on a real line.
    std::size_t chunk = std::max<std::size_t>(m_faults.chunkSize, 1);
    Micros at = start;
    for (std::size_t i = 0; i < bytes.size(); i += chunk) {
        std::string piece = bytes.substr(i, chunk);
        at += m_faults.byteTime * static_cast<long>(piece.size());
        m_aQueue.push_back({at, piece});
    }
    m_lineFreeAt = at;
}

std::string OutputLine::TakeDue(Micros now) {
    std::string out;
    while (!m_aQueue.empty() && m_aQueue.front().due <= now) {
        out += m_aQueue.front().bytes;
        m_aQueue.pop_front();
    }
    return out;
}

std::optional<Micros> OutputLine::NextDue() const {
    if (m_aQueue.empty()) {
        return std::nullopt;
    }
    return m_aQueue.front().due;
}

void OutputLine::Clear() {
    m_aQueue.clear();
    m_lineFreeAt = Micros(0);
}

void UnsolicitedTimer::Start(Micros now) {
    m_aNext.clear();
    for (const UnsolicitedLine& entry : m_aLines) {
        m_aNext.push_back(now + entry.interval);
    }
}

std::vector<std::string> UnsolicitedTimer::TakeDue(Micros now) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < m_aNext.size(); ++i) {
        if (m_aLines[i].interval.count() <= 0) {
            continue;
        }
        if (m_aNext[i] <= now) {
            lines.push_back(m_aLines[i].line);
            m_aNext[i] += m_aLines[i].interval;
            if (m_aNext[i] <= now) {  // fell behind: no burst of repeats
                m_aNext[i] = now + m_aLines[i].interval;
            }
        }
    }
    return lines;
}

std::optional<Micros> UnsolicitedTimer::NextDue() const {
    std::optional<Micros> next;
    for (std::size_t i = 0; i < m_aNext.size(); ++i) {
        if (m_aLines[i].interval.count() > 0 && (!next || m_aNext[i] < *next)) {
            next = m_aNext[i];
        }
    }
    return next;
}

}  // namespace atsms::sim
