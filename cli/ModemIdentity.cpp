#include "cli/ModemIdentity.h"

#include "cli/ModemStatus.h"
#include "cli/Session.h"
#include "cli/Utf8.h"
#include "text/Hex.h"
#include "text/Trim.h"

namespace atsms::cli {

namespace {

// An echoed command left in front of its answer ("AT+CGSN").
bool IsEcho(std::string_view line) {
    return line.size() >= 3 && (line[0] == 'A' || line[0] == 'a') &&
           (line[1] == 'T' || line[1] == 't') && (line[2] == '+' || line[2] == '^');
}

// The first line of an answer that is neither empty, nor the command's echo, nor a final
// result; with the "+XXX:" or "^XXX:" marker in front dropped.
std::optional<std::string> InformationLine(const std::string& answer) {
    std::size_t begin = 0;
    while (begin < answer.size()) {
        std::size_t end = answer.find_first_of("\r\n", begin);
        if (end == std::string::npos) {
            end = answer.size();
        }
        std::string_view line = TrimWhiteSpace(std::string_view(answer).substr(begin, end - begin));
        begin = end + 1;
        if (line.empty() || line == "OK" || IsEcho(line)) {
            continue;
        }
        if (line.find("ERROR") != std::string_view::npos) {
            return std::nullopt;
        }
        if (!line.empty() && (line[0] == '+' || line[0] == '^')) {
            const std::size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                line = TrimWhiteSpace(line.substr(colon + 1));
            }
        }
        return std::string(line);
    }
    return std::nullopt;
}

std::string Unquoted(std::string text) {
    if (text.size() >= 2 && text.front() == '"') {
        const std::size_t close = text.find('"', 1);
        return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return text;
}

bool IsDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// UCS2 hexadecimal whose every character is one of a service-centre address: "+" and digits.
std::optional<std::string> AddressFromUCS2(const std::string& hex) {
    if (hex.empty() || hex.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string address;
    for (std::size_t at = 0; at < hex.size(); at += 4) {
        int unit = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int digit = HexDigitValue(hex[at + k]);
            if (digit < 0) {
                return std::nullopt;
            }
            unit = unit * 16 + digit;
        }
        if (unit != '+' && (unit < '0' || unit > '9')) {
            return std::nullopt;
        }
        address += static_cast<char>(unit);
    }
    return address;
}

}  // namespace

std::optional<std::string> IdentityDigitsOf(const std::string& answer) {
    const std::optional<std::string> line = InformationLine(answer);
    if (!line) {
        return std::nullopt;
    }
    const std::string value = Unquoted(*line);
    return IsDigits(value) ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> IccidOf(const std::string& answer) {
    const std::optional<std::string> line = InformationLine(answer);
    if (!line) {
        return std::nullopt;
    }
    std::string value;
    if (answer.find("+CRSM:") != std::string::npos) {
        // "+CRSM: 144,0,"98942143658709214365"": status words, then EF ICCID in swapped
        // semi-octets.
        const std::size_t comma = line->rfind(',');
        const std::string raw = Unquoted(
            std::string(TrimWhiteSpace(line->substr(comma == std::string::npos ? 0 : comma + 1))));
        if (line->compare(0, 3, "144") != 0) {
            return std::nullopt;
        }
        for (std::size_t at = 0; at + 1 < raw.size(); at += 2) {
            value += raw[at + 1];
            value += raw[at];
        }
    } else {
        value = Unquoted(*line);
    }
    while (!value.empty() && (value.back() == 'F' || value.back() == 'f')) {
        value.pop_back();
    }
    if (value.size() < 18 || value.size() > 22 || !IsDigits(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> FirmwareOf(const std::string& answer) {
    std::optional<std::string> line = InformationLine(answer);
    if (line && line->empty()) {
        return std::nullopt;
    }
    return line;
}

std::string CharacterSetOf(const std::string& answer) {
    if (answer.find("+CSCS:") == std::string::npos) {
        return std::string();
    }
    return Unquoted(InformationLine(answer).value_or(std::string()));
}

std::optional<std::string> ServiceCentreOf(const std::string& answer,
                                           const std::string& characterSet) {
    const std::string field = ServiceCentreFromAnswer(answer);
    if (answer.find("+CSCA:") == std::string::npos) {
        return std::nullopt;
    }
    const std::string address = Unquoted(field.substr(0, field.rfind(',')));
    const std::optional<std::string> decoded = AddressFromUCS2(address);
    // Four hexadecimal digits per character: without the character set, only an address
    // that cannot be a number of digits as it stands ("002B...") is taken for UCS2.
    if (decoded &&
        (characterSet == "UCS2" || !IsDigits(address) || address.compare(0, 2, "00") == 0)) {
        return decoded;
    }
    return address;
}

JsonFields ModemIdentityFields(CGSMModem& modem) {
    JsonFields fields;
    const auto add = [&fields](const char* name, const std::optional<std::string>& value) {
        if (value) {
            fields.emplace_back(name, Windows1252ToUtf8(*value));
        }
    };
    add("imei", IdentityDigitsOf(AskModem(modem, "AT+CGSN\r")));
    add("imsi", IdentityDigitsOf(AskModem(modem, "AT+CIMI\r")));
    std::optional<std::string> iccid;
    for (const char* command :
         {"AT+CCID\r", "AT+ICCID\r", "AT^ICCID?\r", "AT+QCCID\r", "AT+CRSM=176,12258,0,0,10\r"}) {
        iccid = IccidOf(AskModem(modem, command));
        if (iccid) {
            break;
        }
    }
    add("iccid", iccid);
    add("firmware", FirmwareOf(AskModem(modem, "AT+CGMR\r")));
    const std::string characterSet = CharacterSetOf(AskModem(modem, "AT+CSCS?\r"));
    add("smsc", ServiceCentreOf(AskModem(modem, "AT+CSCA?\r"), characterSet));
    return fields;
}

}  // namespace atsms::cli
