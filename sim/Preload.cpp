#include "sim/Preload.h"

#include <cctype>
#include <cstdlib>

#include "sim/PduBuilder.h"
#include "sim/Storage.h"
#include "sim/Text.h"

namespace atsms::sim {

namespace {

std::string Trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return "";
    }
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

bool Skipped(const std::string& line) {
    std::string t = Trim(line);
    return t.empty() || t[0] == '#';
}

int DefaultStat(const std::string& pdu) {
    int smsc = static_cast<int>(std::strtol(pdu.substr(0, 2).c_str(), nullptr, 16));
    std::size_t at = 2 + 2 * static_cast<std::size_t>(smsc);
    int firstOctet = static_cast<int>(std::strtol(pdu.substr(at, 2).c_str(), nullptr, 16));
    return (firstOctet & 0x03) == 0x01 ? STAT_STO_UNSENT : STAT_REC_UNREAD;
}

template <typename T, typename Parse>
bool ReadLines(std::istream& in, std::vector<T>& out, std::string& error, Parse parse) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (Skipped(line)) {
            continue;
        }
        std::string why;
        std::optional<T> item = parse(line, why);
        if (!item) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        out.push_back(*item);
    }
    return true;
}

}  // namespace

std::optional<TextMessage> ParseTextLine(const std::string& line, std::string& error) {
    std::string t = Trim(line);
    std::size_t gap = t.find_first_of(" \t");
    if (t.empty() || gap == std::string::npos) {
        error = "expected NUMBER TEXT";
        return std::nullopt;
    }
    TextMessage m;
    m.originator = t.substr(0, gap);
    m.text = Utf8ToWindows1252(Trim(t.substr(gap)));
    if (m.text.size() > 160) {
        error = "text longer than 160 characters";
        return std::nullopt;
    }
    return m;
}

std::optional<PduMessage> ParsePduLine(const std::string& line, std::string& error) {
    std::string t = Trim(line);
    PduMessage m;
    m.stat = -1;
    std::size_t gap = t.find_first_of(" \t");
    if (gap != std::string::npos) {
        std::string stat = t.substr(0, gap);
        if (stat.size() != 1 || stat[0] < '0' || stat[0] > '3') {
            error = "expected [STAT] HEX with STAT 0 to 3";
            return std::nullopt;
        }
        m.stat = stat[0] - '0';
        t = Trim(t.substr(gap));
    }
    for (char& c : t) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (TpduLength(t) < 1) {
        error = "not a PDU in hexadecimal";
        return std::nullopt;
    }
    m.pdu = t;
    if (m.stat < 0) {
        m.stat = DefaultStat(t);
    }
    return m;
}

bool ReadTextFile(std::istream& in, std::vector<TextMessage>& out, std::string& error) {
    return ReadLines(in, out, error, ParseTextLine);
}

bool ReadPduFile(std::istream& in, std::vector<PduMessage>& out, std::string& error) {
    return ReadLines(in, out, error, ParsePduLine);
}

}  // namespace atsms::sim
