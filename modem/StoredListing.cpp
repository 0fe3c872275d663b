#include "modem/StoredListing.h"

#include "pdu/PDUVerdict.h"
#include "text/Decimal.h"
#include "text/Hex.h"
#include "text/Trim.h"

namespace atsms {

namespace {

constexpr const char* kListingMarker = "+CMGL:";

std::string LineAt(const std::string& text, std::size_t start, std::size_t& next) {
    std::size_t end = text.find('\n', start);
    next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) {
        end = text.size();
    }
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::vector<std::string> HeaderFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t at = 0; at <= line.size(); ++at) {
        if (at < line.size() && line[at] == '"') {
            quoted = !quoted;
        }
        if (at == line.size() || (line[at] == ',' && !quoted)) {
            fields.emplace_back(TrimWhiteSpace(std::string_view(line).substr(start, at - start)));
            start = at + 1;
        }
    }
    return fields;
}

int StoredStatusOf(const std::string& field) {
    std::string value(TrimWhiteSpace(field));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    static const char* const kNames[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};
    for (int status = 0; status < 4; ++status) {
        if (value == kNames[status] || value == std::to_string(status)) {
            return status;
        }
    }
    return -1;
}

std::vector<CStoredEntry> ParseListing(const std::string& answer) {
    std::vector<CStoredEntry> entries;
    std::size_t next = 0;
    for (std::size_t start = 0; start < answer.size(); start = next) {
        const std::string line = LineAt(answer, start, next);
        if (line.compare(0, 6, kListingMarker) != 0) {
            continue;
        }
        const std::vector<std::string> fields = HeaderFields(line.substr(6));
        int index = -1;
        if (fields.size() < 2 ||
            !ParseBoundedDecimal(TrimWhiteSpace(fields[0]), 0, 65535, DecimalSign::kNone, index)) {
            continue;
        }
        CStoredEntry entry;
        entry.m_nIndex = index;
        entry.m_nStatus = StoredStatusOf(fields[1]);
        long long length = -1;
        if (fields.size() >= 3 && ParseBoundedDecimal(TrimWhiteSpace(fields.back()), 0, 1000,
                                                      DecimalSign::kNone, length)) {
            entry.m_nLength = static_cast<long>(length);
        }
        if (next < answer.size()) {
            std::size_t after = next;
            const std::string pdu = LineAt(answer, next, after);
            if (pdu.compare(0, 6, kListingMarker) != 0) {
                entry.m_strPDU = pdu;
                next = after;
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

bool HoldsWholePDU(const std::string& rest, long tpduOctets) {
    const std::size_t digits = LeadingHexRun(rest).size();
    if (digits < 2) {
        return false;
    }
    const long long centreOctets = HexDigitValue(rest[0]) * 16 + HexDigitValue(rest[1]);
    const long long needed = 2 * (1 + centreOctets + static_cast<long long>(tpduOctets));
    return static_cast<long long>(digits) >= needed;
}

}  // namespace atsms
