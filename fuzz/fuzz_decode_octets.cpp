// Feeds arbitrary octets to the PDU decoder as the hexadecimal text a modem would show for
// them, so that the fuzzer spends its time on the fields (coding schemes, headers, addresses)
// rather than on broken digits. Upper and lower case must decode alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "DecodeChecks.h"
#include "pdu/SMSPDU.h"
#include "text/Hex.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using atsms::fuzz::Check;
    std::string hex;
    atsms::AppendHexOfOctets(hex, std::string_view(reinterpret_cast<const char*>(data), size));
    hex += "\r\n\r\nOK\r\n";  // as the modem's answer ends

    atsms::CSMSPDU upper;
    upper.m_strPDU = hex;
    const int first = upper.Decode();
    atsms::fuzz::CheckDecoded(upper, first, hex.size());

    atsms::CSMSPDU lower;
    lower.m_strPDU = Lower(hex);
    Check(lower.Decode() == first);
    Check(lower.m_strPhoneNumber == upper.m_strPhoneNumber);
    Check(lower.m_strSenderUTF8 == upper.m_strSenderUTF8);
    Check(lower.m_strText == upper.m_strText);
    Check(lower.m_strTextUTF8 == upper.m_strTextUTF8);
    Check(lower.m_strUserDataHex == upper.m_strUserDataHex);
    Check(lower.m_nConcatReference == upper.m_nConcatReference);
    Check(lower.m_nConcatPart == upper.m_nConcatPart);
    Check(lower.m_nUserDataLength == upper.m_nUserDataLength);
    return 0;
}
