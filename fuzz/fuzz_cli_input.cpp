// Feeds arbitrary bytes to the tool's parsers of outside input and its text boundary: the
// spool's part files, the UTF-8 and Windows-1252 conversions, the JSON string writer and the
// command line (the input's pieces between NUL bytes as the arguments).
// Each must hold its promises for any input; a broken one aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandTable.h"
#include "cli/Json.h"
#include "cli/MessageFields.h"
#include "cli/Options.h"
#include "cli/Spool.h"
#include "cli/Utf8.h"
#include "text/Hex.h"

namespace {

using namespace atsms;
using namespace atsms::cli;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Well-formed UTF-8 as Unicode defines it, written out byte range by byte range so that it
// shares nothing with the decoder it checks.
bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    const auto in = [&s](std::size_t at, unsigned low, unsigned high) {
        if (at >= s.size()) {
            return false;
        }
        const auto b = static_cast<unsigned char>(s[at]);
        return b >= low && b <= high;
    };
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        if (b <= 0x7F) {
            n = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = in(i + 1, 0x80, 0xBF) ? 2 : 0;
        } else if (b == 0xE0) {
            n = in(i + 1, 0xA0, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            n = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        } else if (b == 0xED) {
            n = in(i + 1, 0x80, 0x9F) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        } else if (b == 0xF0) {
            n = in(i + 1, 0x90, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        } else if (b >= 0xF1 && b <= 0xF3) {
            n = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        } else if (b == 0xF4) {
            n = in(i + 1, 0x80, 0x8F) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        }
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

// Reads back a JSON string literal as JsonQuote writes it (only \u00XX escapes); false when
// it is no well-formed literal or holds a raw control character.
bool ReadJsonString(const std::string& literal, std::string& out) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') {
        return false;
    }
    out.clear();
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        const auto b = static_cast<unsigned char>(literal[i]);
        if (b < 0x20 || b == 0x7F || b == '"') {
            return false;
        }
        if (b != '\\') {
            out += literal[i];
            continue;
        }
        if (++i + 1 >= literal.size()) {
            return false;
        }
        switch (literal[i]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (i + 5 >= literal.size() || literal[i + 1] != '0' || literal[i + 2] != '0') {
                    return false;
                }
                const int high = atsms::HexDigitValue(literal[i + 3]);
                const int low = atsms::HexDigitValue(literal[i + 4]);
                if (high < 0 || low < 0) {
                    return false;
                }
                out += static_cast<char>(high * 16 + low);
                i += 4;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

bool SameRecord(const MessageRecord& a, const MessageRecord& b) {
    return a.type == b.type && a.number == b.number && a.text == b.text &&
           a.serviceCentreTime == b.serviceCentreTime && a.dischargeTime == b.dischargeTime &&
           a.status == b.status && a.reference == b.reference && a.dcs == b.dcs &&
           a.messageClass == b.messageClass && a.concat == b.concat && a.data == b.data;
}

void CheckSpool(const std::string& input) {
    // A stored file as it is found: whatever it holds, a part read from it is written out and
    // read back the same.
    MessageRecord part;
    if (ParseSpoolFileText(input, part)) {
        Check(part.concat.IsPart());
        MessageRecord again;
        Check(ParseSpoolFileText(SpoolFileText(part), again));
        Check(SameRecord(part, again));
        const MessageRecord joined = JoinParts({part, part});
        Check(joined.text == part.text + part.text && joined.parts.size() == 2);
    }

    // Any texts survive the file form: the input's pieces (split at 0xFF) as the fields.
    std::vector<std::string> fields(1);
    for (const char c : input) {
        if (static_cast<unsigned char>(c) == 0xFF) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    fields.resize(5);
    MessageRecord made;
    made.number = fields[0];
    made.text = fields[1];
    made.serviceCentreTime = fields[2];
    made.dischargeTime = fields[3];
    made.data = fields[4];
    made.concat = {static_cast<int>(input.size()), 1, 2};
    MessageRecord read;
    Check(ParseSpoolFileText(SpoolFileText(made), read));
    Check(SameRecord(made, read));
}

void CheckText(const std::string& input) {
    // Windows-1252 to UTF-8 always gives UTF-8, and back again every byte but the five
    // unassigned ones (U+FFFD, which the code page lacks) returns.
    const std::string utf8 = Windows1252ToUtf8(input);
    Check(IsUtf8(utf8));
    std::string back = "untouched";
    Check(Utf8ToWindows1252(utf8, '?', back));
    Check(back.size() == input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto b = static_cast<unsigned char>(input[i]);
        const bool unassigned = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        Check(back[i] == (unassigned ? '?' : input[i]));
    }

    // The decoder accepts exactly the well-formed UTF-8, and encoding its code points again
    // gives the same bytes (there is one form for each).
    std::u32string points = U"untouched";
    const bool valid = DecodeUtf8(input, points);
    Check(valid == IsUtf8(input));
    std::string converted = "untouched";
    Check(Utf8ToWindows1252(input, '?', converted) == valid);
    if (!valid) {
        Check(points == U"untouched" && converted == "untouched");
        return;
    }
    std::string encoded;
    for (const char32_t cp : points) {
        atsms::AppendUTF8(encoded, cp);
    }
    Check(encoded == input);
    Check(converted.size() == points.size());
    for (const char32_t cp : CharactersGsmCannotCarry(points)) {
        Check(!GsmCanCarry(cp));
        Check(IsUtf8(DescribeCharacter(cp)));
    }
}

void CheckJson(const std::string& input) {
    // A literal that reads back as the input, with every control character escaped; valid
    // UTF-8 stays valid.
    const std::string literal = JsonQuote(input);
    std::string read;
    Check(ReadJsonString(literal, read));
    Check(read == input);
    Check(IsUtf8(literal) == IsUtf8(input));
    Check(IsUtf8(JsonQuote(Windows1252ToUtf8(input))));

    const std::string object = JsonObject({{input, JsonValue(input)}, {"n", JsonValue(nullptr)}});
    Check(object == "{" + literal + ":" + literal + ",\"n\":null}");
}

void CheckCommandLine(const std::string& input) {
    std::vector<std::string> args(1);
    for (const char c : input) {
        if (c == '\0') {
            args.emplace_back();
        } else {
            args.back() += c;
        }
    }
    // Options that name a file are read while the line is checked; standard input among them
    // would wait for the fuzzer's own input.
    for (const std::string& arg : args) {
        if (arg.rfind("--text-file", 0) == 0 || arg.rfind("--batch", 0) == 0) {
            return;
        }
    }
    const ParseResult result = ParseCommandLine(args, nullptr);
    switch (result.kind) {
        case ParseResult::Kind::Run: {
            const Invocation& invocation = result.invocation;
            Check(invocation.command != nullptr && !invocation.global.port.empty());
            Check(invocation.operands.size() == OperandCount(*invocation.command));
            Check(invocation.listed == (invocation.messages.size() > 1));
            for (const OutgoingMessage& message : invocation.messages) {
                Check(!message.to.empty() && message.text == invocation.operands[1]);
            }
            break;
        }
        case ParseResult::Kind::Help:
            Check(result.text.rfind("Usage: atsms [GLOBAL OPTIONS] ", 0) == 0);
            break;
        case ParseResult::Kind::Usage:
            Check(!result.text.empty());
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckSpool(input);
    CheckText(input);
    CheckJson(input);
    CheckCommandLine(input);
    return 0;
}
