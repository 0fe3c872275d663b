#include "sim/Preload.h"

#include <cctype>
#include <cstdlib>

#include "sim/Lines.h"
#include "sim/PduBuilder.h"
#include "sim/Storage.h"
#include "text/Decimal.h"
#include "text/Trim.h"
#include "text/Windows1252.h"

namespace atsms::sim {

namespace {

int DefaultStat(const std::string& pdu) {
    int smsc = static_cast<int>(std::strtol(pdu.substr(0, 2).c_str(), nullptr, 16));
    std::size_t at = 2 + 2 * static_cast<std::size_t>(smsc);
    int firstOctet = static_cast<int>(std::strtol(pdu.substr(at, 2).c_str(), nullptr, 16));
    return (firstOctet & 0x03) == 0x01 ? STAT_STO_UNSENT : STAT_REC_UNREAD;
}

template <typename T, typename Parse>
bool ReadFile(std::istream& in, std::vector<T>& out, std::string& error, Parse parse) {
    return ReadLines(in, error, [&](const std::string& line, std::string& why) {
        std::optional<T> item = parse(line, why);
        if (item) {
            out.push_back(*item);
        }
        return item.has_value();
    });
}

}  // namespace

std::optional<TextMessage> ParseTextLine(const std::string& line, std::string& error) {
    std::string t(Trim(line, kBlanksAndLineEnds));
    std::size_t gap = t.find_first_of(" \t");
    if (t.empty() || gap == std::string::npos) {
        error = "expected NUMBER TEXT";
        return std::nullopt;
    }
    TextMessage m;
    m.originator = t.substr(0, gap);
    m.text = LenientUtf8ToWindows1252(Trim(t.substr(gap), kBlanksAndLineEnds), '?');
    if (m.text.size() > 160) {
        error = "text longer than 160 characters";
        return std::nullopt;
    }
    return m;
}

namespace {

bool ToNumber(const std::string& text, int low, int high, int& value) {
    return ParseBoundedDecimal(text, low, high, DecimalSign::kNone, value);
}

// "1,3" or "2-3" or "1-2,5".
bool ToPartList(const std::string& text, std::vector<int>& parts) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        if (!ToNumber(item.substr(0, dash), 1, 255, first) ||
            !ToNumber(dash == std::string::npos ? item : item.substr(dash + 1), 1, 255, last) ||
            last < first) {
            return false;
        }
        for (int part = first; part <= last; ++part) {
            parts.push_back(part);
        }
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
    return false;
}

}  // namespace

std::optional<TextRequest> ParseTextRequestLine(const std::string& line, bool concatenated,
                                                std::string& error) {
    TextRequest request;
    request.concatenated = concatenated;
    request.ucs2 = !concatenated;
    std::string rest(Trim(line, kBlanksAndLineEnds));
    while (true) {
        const std::size_t gap = rest.find_first_of(" \t");
        const std::string word = rest.substr(0, gap);
        const std::size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        int number = 0;
        if (word == "ucs2") {
            request.ucs2 = true;
        } else if (name == "class" && eq != std::string::npos) {
            if (!ToNumber(value, 0, 3, request.messageClass)) {
                error = "class must be 0 to 3";
                return std::nullopt;
            }
        } else if (concatenated && (name == "ref" || name == "ref16") && eq != std::string::npos) {
            request.reference16 = name == "ref16";
            if (!ToNumber(value, 0, request.reference16 ? 65535 : 255, number)) {
                error = name + " must be 0 to " + (request.reference16 ? "65535" : "255");
                return std::nullopt;
            }
            request.reference = number;
        } else if (concatenated && name == "size" && eq != std::string::npos) {
            if (!ToNumber(value, 1, 160, request.partSize)) {
                error = "size must be a number of septets or UTF-16 units";
                return std::nullopt;
            }
        } else if (concatenated && name == "parts" && eq != std::string::npos) {
            if (!ToPartList(value, request.parts)) {
                error = "parts must be a list such as 1,3 or 2-3";
                return std::nullopt;
            }
        } else {
            break;
        }
        rest =
            gap == std::string::npos ? "" : std::string(Trim(rest.substr(gap), kBlanksAndLineEnds));
    }
    const std::size_t gap = rest.find_first_of(" \t");
    if (rest.empty() || gap == std::string::npos) {
        error = "expected [OPTION]... SENDER TEXT";
        return std::nullopt;
    }
    request.originator = rest.substr(0, gap);
    request.text = std::string(Trim(rest.substr(gap), kBlanksAndLineEnds));
    // Checked now, so that a bad line is refused when it is read rather than when it is due.
    std::vector<DeliverFields> delivers;
    if (!MakeTextDelivers(request, "", Timestamp{}, delivers, error)) {
        return std::nullopt;
    }
    return request;
}

std::optional<PduMessage> ParsePduLine(const std::string& line, std::string& error) {
    std::string t(Trim(line, kBlanksAndLineEnds));
    PduMessage m;
    m.stat = -1;
    std::size_t gap = t.find_first_of(" \t");
    if (gap != std::string::npos) {
        m.memory = ParseMemory(t.substr(0, gap));
        if (m.memory) {
            t = std::string(Trim(t.substr(gap), kBlanksAndLineEnds));
            gap = t.find_first_of(" \t");
        }
    }
    if (gap != std::string::npos) {
        std::string stat = t.substr(0, gap);
        if (stat.size() != 1 || stat[0] < '0' || stat[0] > '3') {
            error = "expected [MEM] [STAT] HEX with MEM SM, ME or SR and STAT 0 to 3";
            return std::nullopt;
        }
        m.stat = stat[0] - '0';
        t = std::string(Trim(t.substr(gap), kBlanksAndLineEnds));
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
    return ReadFile(in, out, error, ParseTextLine);
}

bool ReadPduFile(std::istream& in, std::vector<PduMessage>& out, std::string& error) {
    return ReadFile(in, out, error, ParsePduLine);
}

}  // namespace atsms::sim
