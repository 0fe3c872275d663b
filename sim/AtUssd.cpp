// USSD: AT+CUSD with the scripted menus; the network's "+CUSD:" answer comes after the OK, in
// the form --ussd-form asks for.
#include <cstdio>

#include "sim/AtArguments.h"
#include "sim/AtInterpreter.h"
#include "sim/AtResultCodes.h"
#include "sim/TextCoding.h"
#include "text/Utf8.h"

namespace atsms::sim {

using at::kCmeNotSupported;
using at::ParseIntIn;
using at::Quote;

namespace {

constexpr int kDcsGsm7 = 15;  // 7-bit default alphabet, language unspecified
constexpr int kDcsUcs2 = 72;  // general data coding, UCS2
constexpr std::uint16_t kCarriageReturn = 13;

std::u32string Characters(const std::string& utf8) {
    std::u32string text;
    if (DecodeUtf8(utf8, text)) {
        return text;
    }
    return std::u32string(1, U'?');
}

// The GSM codes of a text, "?" for a character outside both tables.
std::vector<std::uint16_t> GsmCodes(const std::u32string& text) {
    std::vector<std::uint16_t> codes;
    for (const char32_t c : text) {
        CodedText coded;
        std::string ignored;
        if (!EncodeGsm7(std::u32string(1, c), coded, ignored)) {
            EncodeGsm7(U"?", coded, ignored);
        }
        codes.insert(codes.end(), coded[0].begin(), coded[0].end());
    }
    return codes;
}

std::string Ucs2Hex(const std::u32string& text) {
    CodedText coded;
    EncodeUcs2(text, coded);
    std::string hex;
    for (const std::uint16_t unit : Flatten(coded)) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", unit);
        hex += digits;
    }
    return hex;
}

// Packed as the network packs: a CR fills a last octet that would have seven spare bits.
std::string PackedHex(const std::u32string& text) {
    std::vector<std::uint16_t> codes = GsmCodes(text);
    if (codes.size() % 8 == 7) {
        codes.push_back(kCarriageReturn);
    }
    int udl = 0;
    return PackGsm7UserData({}, codes, udl);
}

// The text as the TE character set writes it.
std::string TextInCharset(const std::u32string& text, const std::string& charset) {
    if (charset == "UCS2") {
        return Ucs2Hex(text);
    }
    std::string out;
    if (charset == "GSM") {
        for (const std::uint16_t code : GsmCodes(text)) {
            out += static_cast<char>(code);
        }
        return out;
    }
    const char32_t highest = charset == "8859-1" ? 0xFF : 0x7F;
    for (const char32_t c : text) {
        out += c <= highest ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace

std::string AtInterpreter::UssdLine(int status, const std::string& text) const {
    std::string line = "+CUSD: ";
    line += std::to_string(status);
    if (status == 4) {
        return line;
    }
    const std::u32string characters = Characters(text);
    int dcs = kDcsGsm7;
    std::string str;
    switch (m_config.ussdForm) {
        case UssdForm::Packed:
            str = PackedHex(characters);
            break;
        case UssdForm::Ucs2:
            str = Ucs2Hex(characters);
            dcs = kDcsUcs2;
            break;
        case UssdForm::Text:
            str = TextInCharset(characters, m_strCharset);
            break;
    }
    line += ',';
    line += Quote(str);
    line += ',';
    line += std::to_string(dcs);
    return line;
}

AtInterpreter::Reply AtInterpreter::DoUssd(const AtCommand& cmd) {
    switch (cmd.kind) {
        case CommandKind::Read:
            return Ok({"+CUSD: " + std::to_string(m_nCusd)});
        case CommandKind::Test:
            return Ok({"+CUSD: (0-2)"});
        case CommandKind::Set:
            break;
        case CommandKind::Action:
            return Error();
    }
    const std::vector<std::string> args = SplitArguments(cmd.args);
    int n = 0;
    if (args.empty() || args.size() > 3 || !ParseIntIn(args[0], 0, 2, n)) {
        return Cme(kCmeNotSupported);
    }
    if (n == 2) {
        m_ussd.Cancel();
        m_aUssdDue.clear();
        return Ok();
    }
    m_nCusd = n;
    if (args.size() >= 2 && !args[1].empty()) {
        const UssdAnswer answer = m_ussd.Request(FromCharset(args[1]));
        m_aUssdDue.push_back(
            {m_clock.Now() + m_config.ussdDelay, UssdLine(answer.status, answer.text)});
    }
    return Ok();
}

std::string AtInterpreter::RunDueUssd() {
    std::string out;
    const Micros now = m_clock.Now();
    for (auto it = m_aUssdDue.begin(); it != m_aUssdDue.end();) {
        if (it->first <= now) {
            out += Unsolicited(it->second);
            it = m_aUssdDue.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

}  // namespace atsms::sim
