#include "sim/SubmitPdu.h"

#include <cctype>
#include <vector>

#include "pdu/SMSPDU.h"

namespace atsms::sim {

namespace {

std::optional<std::vector<int>> HexToOctets(const std::string& hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<int> octets;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            int c = std::toupper(static_cast<unsigned char>(hex[k]));
            if (c >= '0' && c <= '9') {
                value = value * 16 + (c - '0');
            } else if (c >= 'A' && c <= 'F') {
                value = value * 16 + (c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        octets.push_back(value);
    }
    return octets;
}

std::string ToUpper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

bool IsSeptetCoding(int dcs) {
    int group = (dcs >> 4) & 0x0F;
    if (group <= 0x07) {  // general data coding, with or without automatic deletion
        bool compressed = (dcs & 0x20) != 0;
        return !compressed && ((dcs >> 2) & 0x03) == 0;
    }
    if (group == 0x0E) {  // message waiting, UCS2
        return false;
    }
    if (group == 0x0F) {  // data coding / message class
        return (dcs & 0x04) == 0;
    }
    return true;  // message waiting 7-bit, and the reserved groups
}

std::optional<SubmitMessage> ParseSubmit(const std::string& pduHex, int tpduLength) {
    std::optional<std::vector<int>> octets = HexToOctets(pduHex);
    if (!octets || octets->empty()) {
        return std::nullopt;
    }
    const std::vector<int>& o = *octets;
    std::size_t pos = static_cast<std::size_t>(o[0]) + 1;  // skip the service-centre part
    if (tpduLength < 1 || pos + static_cast<std::size_t>(tpduLength) != o.size()) {
        return std::nullopt;
    }
    auto take = [&](std::size_t count) -> bool {
        if (pos + count > o.size()) {
            return false;
        }
        pos += count;
        return true;
    };

    SubmitMessage m;
    std::size_t at = pos;
    if (!take(2)) {
        return std::nullopt;
    }
    m.firstOctet = o[at];
    if ((m.firstOctet & 0x03) != 0x01) {
        return std::nullopt;
    }
    m.reference = o[at + 1];
    m.statusReportRequest = (m.firstOctet & 0x20) != 0;
    m.udhi = (m.firstOctet & 0x40) != 0;

    at = pos;
    if (!take(2)) {
        return std::nullopt;
    }
    int digits = o[at];
    if (digits > 20 || !take(static_cast<std::size_t>((digits + 1) / 2))) {
        return std::nullopt;
    }

    at = pos;
    if (!take(2)) {
        return std::nullopt;
    }
    m.pid = o[at];
    m.dcs = o[at + 1];

    int vpf = (m.firstOctet >> 3) & 0x03;  // 00 none, 10 relative, 01 enhanced, 11 absolute
    if (!take(vpf == 0 ? 0 : vpf == 2 ? 1 : 7)) {
        return std::nullopt;
    }

    at = pos;
    if (!take(1)) {
        return std::nullopt;
    }
    m.udl = o[at];
    bool septets = IsSeptetCoding(m.dcs);
    if (m.udl > (septets ? 160 : 140)) {
        return std::nullopt;
    }
    std::size_t udOctets =
        septets ? (static_cast<std::size_t>(m.udl) * 7 + 7) / 8 : static_cast<std::size_t>(m.udl);
    if (pos + udOctets != o.size()) {
        return std::nullopt;
    }
    m.userData = ToUpper(pduHex.substr(pos * 2));
    if (m.udhi && (udOctets == 0 || static_cast<std::size_t>(o[pos]) + 1 > udOctets)) {
        return std::nullopt;
    }

    // The destination as the project's codec reads it.
    CSMSPDU decoded;
    decoded.m_strPDU = pduHex;
    decoded.Decode();
    if (decoded.m_nMessageType != 1) {
        return std::nullopt;
    }
    m.destination = decoded.m_strPhoneNumber;
    return m;
}

}  // namespace atsms::sim
