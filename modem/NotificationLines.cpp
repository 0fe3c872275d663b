#include "modem/NotificationLines.h"

#include <algorithm>

#include <atsms/GSMModem.h>

#include "text/Decimal.h"
#include "text/Hex.h"
#include "text/Trim.h"

namespace atsms {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool Offers(const std::vector<std::vector<int>>& offered, std::size_t field, int value) {
    if (field >= offered.size()) {
        return true;  // not said: assumed
    }
    const std::vector<int>& values = offered[field];
    return std::find(values.begin(), values.end(), value) != values.end();
}

// preferred when the modem offers it (or does not say), else the first value it offers.
int Pick(const std::vector<std::vector<int>>& offered, std::size_t field, int preferred) {
    if (Offers(offered, field, preferred) || offered[field].empty()) {
        return preferred;
    }
    return offered[field].front();
}

// Adds the values of one list ("0-2", "0,1,3", "0-1,3") to out.
void SpreadList(const std::string& list, std::vector<int>& out) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        const std::string item(TrimWhiteSpace(std::string_view(list).substr(start, comma - start)));
        const std::size_t dash = item.find('-');
        int low = 0;
        int high = 0;
        if (dash == std::string::npos) {
            if (ParseBoundedDecimal(item, 0, 255, DecimalSign::kNone, low)) {
                out.push_back(low);
            }
        } else if (ParseBoundedDecimal(std::string_view(item).substr(0, dash), 0, 255,
                                       DecimalSign::kNone, low) &&
                   ParseBoundedDecimal(std::string_view(item).substr(dash + 1), 0, 255,
                                       DecimalSign::kNone, high)) {
            for (int value = low; value <= high; ++value) {
                out.push_back(value);
            }
        }
        start = comma + 1;
    }
}

}  // namespace

std::vector<std::vector<int>> OfferedValues(const std::string& line) {
    std::vector<std::vector<int>> offered;
    for (std::size_t open = line.find('('); open != std::string::npos;
         open = line.find('(', open + 1)) {
        const std::size_t close = line.find(')', open);
        if (close == std::string::npos) {
            break;
        }
        std::vector<int> values;
        SpreadList(line.substr(open + 1, close - open - 1), values);
        offered.push_back(values);
        open = close;
    }
    return offered;
}

std::vector<std::string> NotificationCommands(const std::vector<std::vector<int>>& offered) {
    std::vector<int> modes;
    for (const int mode : {2, 1, 3}) {
        if (Offers(offered, 0, mode)) {
            modes.push_back(mode);
        }
    }
    if (modes.empty()) {
        modes.push_back(2);
    }
    std::vector<int> reports;
    for (const int ds : {2, 1, 0}) {
        if (Offers(offered, 3, ds)) {
            reports.push_back(ds);
        }
    }
    if (reports.empty()) {
        reports.push_back(0);
    }
    const int broadcast = Pick(offered, 2, 0);
    const int buffered = Pick(offered, 4, 0);
    std::vector<std::string> commands;
    for (const int ds : reports) {
        for (const int mode : modes) {
            commands.push_back("AT+CNMI=" + std::to_string(mode) + ",1," +
                               std::to_string(broadcast) + "," + std::to_string(ds) + "," +
                               std::to_string(buffered) + "\r");
        }
    }
    return commands;
}

int MessageServiceOf(const std::string& line) {
    const std::size_t colon = line.find("+CSMS:");
    if (colon == std::string::npos) {
        return -1;
    }
    const std::size_t start = colon + 6;
    const std::size_t comma = line.find(',', start);
    int service = -1;
    const std::string field(TrimWhiteSpace(std::string_view(line).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (!ParseBoundedDecimal(field, 0, 255, DecimalSign::kNone, service)) {
        return -1;
    }
    return service;
}

int NotificationKindOf(const std::string& line) {
    if (StartsWith(line, "+CMTI:")) {
        return NOTIFY_MESSAGE;
    }
    if (StartsWith(line, "+CDSI:")) {
        return NOTIFY_REPORT_STORED;
    }
    if (StartsWith(line, "+CDS:")) {
        return NOTIFY_REPORT;
    }
    return -1;
}

bool ParseStoredNotification(const std::string& line, std::string& storage, int& index) {
    const std::size_t colon = line.find(':');
    const std::size_t comma = line.rfind(',');
    if (colon == std::string::npos || comma == std::string::npos || comma < colon) {
        return false;
    }
    int value = -1;
    const std::string indexField(TrimWhiteSpace(std::string_view(line).substr(comma + 1)));
    if (!ParseBoundedDecimal(indexField, 0, 65535, DecimalSign::kNone, value)) {
        return false;
    }
    std::string name(TrimWhiteSpace(std::string_view(line).substr(colon + 1, comma - colon - 1)));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
    }
    storage = name;
    index = value;
    return true;
}

bool ParseDirectReport(const std::string& notification, std::string& pdu, long& tpduOctets) {
    const std::size_t lineEnd = notification.find("\r\n");
    if (lineEnd == std::string::npos || !StartsWith(notification, "+CDS:")) {
        return false;
    }
    // "+CDS: <length>" in PDU mode; some modems put an empty alpha field in front.
    const std::string header = notification.substr(5, lineEnd - 5);
    const std::size_t comma = header.rfind(',');
    const std::string lengthField(TrimWhiteSpace(
        std::string_view(header).substr(comma == std::string::npos ? 0 : comma + 1)));
    int length = 0;
    if (!ParseBoundedDecimal(lengthField, 1, 255, DecimalSign::kNone, length)) {
        return false;
    }
    std::string body(TrimWhiteSpace(std::string_view(notification).substr(lineEnd + 2)));
    if (body.empty()) {
        return false;
    }
    if (body.size() == 2 * static_cast<std::size_t>(length)) {
        body = "00" + body;
    }
    pdu = body;
    tpduOctets = length;
    return true;
}

}  // namespace atsms
