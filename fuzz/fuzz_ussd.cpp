// Finds and decodes a "+CUSD:" answer in arbitrary modem output, under every TE character set,
// and reads the service's balance number from the text.
// Input: one byte of TE set, then the modem's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "atsmsd/BalanceNumber.h"
#include "modem/UssdLines.h"
#include "pdu/UssdText.h"
#include "text/Utf8.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int charset = data[0] % 4;
    // A view of the fuzzer's own buffer, so that the address sanitizer sees any over-read.
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    atsms::UssdLine line;
    std::size_t begin = 0;
    std::size_t end = 0;
    if (atsms::FindUssdLine(text, line, begin, end) != atsms::UssdSearch::Found) {
        return 0;
    }
    Check(begin < end && end <= text.size());
    Check(text.compare(begin, 6, "+CUSD:") == 0);
    Check(line.str.size() < end - begin);
    Check(line.status >= 0 && line.status <= 999 && line.dcs >= -1 && line.dcs <= 999);
    const atsms::UssdText decoded = atsms::DecodeUssdString(line.str, line.dcs, charset);
    // Every form but raw octets gives well-formed UTF-8 without U+0000.
    if (atsms::UssdFormOf(line.dcs) != atsms::kUssdOctets) {
        std::u32string characters;
        Check(atsms::DecodeUtf8(decoded.text, characters));
        Check(decoded.text.find('\0') == std::string::npos);
    }
    // A number when the text has a digit, nothing when it has none.
    const bool digit = decoded.text.find_first_of("0123456789") != std::string::npos;
    Check(atsms::smsd::BalanceNumber(decoded.text).has_value() == digit);
    std::u32string language;
    Check(atsms::DecodeUtf8(decoded.language, language) && language.size() <= 3);
    return 0;
}
