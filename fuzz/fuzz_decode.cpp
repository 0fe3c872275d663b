// Feeds arbitrary text to the PDU decoder; any crash, sanitizer report or broken invariant fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdu/SMSPDU.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsOctetOrUnread(int value) {
    return value >= -1 && value <= 255;
}

bool IsTimestampText(const std::string& text) {
    return text.empty() || text.size() == 19;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    atsms::CSMSPDU pdu;
    pdu.m_strPDU.assign(reinterpret_cast<const char*>(data), size);
    const int first = pdu.Decode();

    Check(first == pdu.m_nFirstOctet);
    Check(pdu.m_nMessageType >= 0 && pdu.m_nMessageType <= 2);
    for (const int value :
         {pdu.m_nFirstOctet, pdu.m_nSMSCAddressLength, pdu.m_nSMSCAddressType,
          pdu.m_nMessageReference, pdu.m_nAddressType, pdu.m_nProtocolIdentifier,
          pdu.m_nDataCodingScheme, pdu.m_nValidityPeriod, pdu.m_nUserDataLength, pdu.m_nStatus}) {
        Check(IsOctetOrUnread(value));
    }
    Check(pdu.m_nAddressLength >= 0 && pdu.m_nAddressLength <= 255);
    Check(pdu.m_strText.size() <=
          static_cast<std::size_t>(pdu.m_nUserDataLength < 0 ? 0 : pdu.m_nUserDataLength));
    Check(IsTimestampText(pdu.m_strServiceCentreTimestamp));
    Check(IsTimestampText(pdu.m_strDischargeTime));
    Check(pdu.m_strPDU.size() <= size);

    // Whatever is left must decode again without trouble.
    pdu.Decode();
    Check(pdu.m_nMessageType >= 0 && pdu.m_nMessageType <= 2);
    return 0;
}
