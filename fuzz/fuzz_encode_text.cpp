// Encodes arbitrary text as SMS-SUBMIT parts and decodes them again: valid UTF-8 must come back
// whole, part by part, in at most 140 user-data octets each; anything else must be refused.
// The first octet chooses the options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "DecodeChecks.h"
#include "pdu/DataCoding.h"
#include "pdu/SMSPDU.h"
#include "pdu/SubmitEncoder.h"
#include "text/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using atsms::fuzz::Check;
    if (size == 0) {
        return 0;
    }
    const unsigned choice = data[0];
    atsms::SubmitOptions options;
    options.encoding = static_cast<int>(choice % 3);
    options.reference16 = (choice & 0x04) != 0;
    options.statusReport = (choice & 0x08) != 0;
    options.messageClass = static_cast<int>((choice >> 4) & 0x07) - 4;  // -4 to 3
    options.rejectDuplicates = (choice & 0x80) != 0;
    options.validityMinutes = static_cast<int>(choice) * 997 - 1000;
    options.reference = static_cast<int>(choice) * 257;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    atsms::SubmitMessage message;
    const int result = atsms::EncodeSubmitMessage("4912345678", true, text, options, message);
    std::u32string characters;
    const bool valid = atsms::DecodeUtf8(text, characters);
    if (!valid) {
        Check(result == atsms::kTextInvalidUTF8 && message.parts.empty());
        return 0;
    }
    if (result == atsms::kTextNotGSM7) {
        Check(options.encoding == atsms::kEncodingGSM7 && message.parts.empty());
        return 0;
    }
    Check(result == atsms::kTextOK);  // 255 parts are far beyond the fuzzer's input length
    Check(!message.parts.empty());

    std::string joined;
    const int total = static_cast<int>(message.parts.size());
    for (int k = 0; k < total; ++k) {
        const atsms::SubmitPart& part = message.parts[static_cast<std::size_t>(k)];
        Check(part.tpduLength == static_cast<int>(part.pdu.size() / 2) - 1);
        atsms::CSMSPDU pdu;
        pdu.m_strPDU = part.pdu;
        pdu.Decode();
        Check(pdu.m_nMessageType == 1);
        Check(pdu.m_nAlphabet == message.alphabet);
        Check(pdu.GetUserDataOctets() <= 140);
        if (total > 1) {
            Check(pdu.m_nConcatPart == k + 1 && pdu.m_nConcatTotal == total);
            Check(pdu.m_nConcatReference ==
                  (options.reference & (options.reference16 ? 0xFFFF : 0xFF)));
        } else {
            Check(pdu.m_nConcatPart == -1);
        }
        joined += pdu.GetTextUTF8();
    }
    Check(joined == text);
    return 0;
}
