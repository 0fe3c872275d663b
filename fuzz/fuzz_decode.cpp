// Feeds arbitrary text to the PDU decoder; any crash, sanitizer report or broken invariant fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DecodeChecks.h"
#include "pdu/SMSPDU.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using atsms::fuzz::Check;
    atsms::CSMSPDU pdu;
    pdu.m_strPDU.assign(reinterpret_cast<const char*>(data), size);
    const int first = pdu.Decode();
    atsms::fuzz::CheckDecoded(pdu, first, size);

    // Whatever is left must decode again without trouble.
    const std::size_t left = pdu.m_strPDU.size();
    const int again = pdu.Decode();
    atsms::fuzz::CheckDecoded(pdu, again, left);
    return 0;
}
