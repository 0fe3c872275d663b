#include "atsmsd/ReportMatching.h"

#include <atsms/GSMModem.h>

#include <cstddef>

namespace atsms::smsd {

namespace {

constexpr std::size_t kShortestSuffix = 6;

std::string SignificantDigits(const std::string& number) {
    std::string digits;
    for (char c : number) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    std::size_t start = 0;
    if (!number.empty() && number[0] == '+') {
        start = 0;
    } else if (digits.compare(0, 2, "00") == 0) {
        start = 2;
    } else if (digits.compare(0, 1, "0") == 0) {
        start = 1;
    }
    return digits.substr(start);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::int64_t Distance(std::int64_t a, std::int64_t b) {
    return a > b ? a - b : b - a;
}

}  // namespace

bool IsSameNumber(const std::string& a, const std::string& b) {
    const std::string x = SignificantDigits(a);
    const std::string y = SignificantDigits(b);
    if (x.empty() || y.empty()) {
        return false;
    }
    if (x == y) {
        return true;
    }
    const std::string& shorter = x.size() < y.size() ? x : y;
    const std::string& longer = x.size() < y.size() ? y : x;
    return shorter.size() >= kShortestSuffix && EndsWith(longer, shorter);
}

bool IsFinalStatus(int status) {
    return status < 0x20 || status >= 0x40;
}

bool IsDeliveredStatus(int status) {
    return status >= 0 && status < 0x20;
}

std::string UndeliveredError(int part, int status) {
    std::string error =
        "part " + std::to_string(part) + " not delivered: status " + std::to_string(status);
    const std::string text = CGSMModem::GetDeliveryStatusText(status);
    return text.empty() ? error : error + " (" + text + ")";
}

int ChooseReportCandidate(const std::vector<ReportCandidate>& candidates,
                          const std::string& recipient, std::int64_t reportTime) {
    int best = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ReportCandidate& candidate = candidates[i];
        if (!IsSameNumber(candidate.recipient, recipient)) {
            continue;
        }
        if (best < 0) {
            best = static_cast<int>(i);
            continue;
        }
        const ReportCandidate& chosen = candidates[static_cast<std::size_t>(best)];
        const bool closer = reportTime > 0 ? Distance(candidate.sentAt, reportTime) <
                                                 Distance(chosen.sentAt, reportTime)
                                           : candidate.sentAt > chosen.sentAt;
        if (closer) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace atsms::smsd
