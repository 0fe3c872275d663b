// The stored messages without deleting them: the listing of the selected storage, one
// entry of it into the received-message getters, a read and a deletion by index.
#include <atsms/GSMModem.h>

#include <cstdio>
#include <string>

#include "modem/ModemExtras.h"
#include "modem/StoredListing.h"
#include "serial/GSMComPort.h"

namespace {

constexpr int kListAll = 4;  // received unread and read, stored unsent and sent
// The fixed pacing's wait for the modem to gather a listing, as for DoReadSMS.
constexpr std::uint32_t kListWaitMs = 5000;

}  // namespace

int CGSMModem::DoListSMS() {
    if (m_pExtras) {
        m_pExtras->m_aListed.clear();
    }
    if (!EnsurePrepared()) {
        return -1;
    }
    char command[32];
    std::snprintf(command, sizeof command, "AT+CMGL=%d\r", kListAll);
    if (!DoATCommand(command)) {
        return -1;
    }
    Pause(kListWaitMs);
    const _ModemAnswerEnum answer = DoReadModemAnswer();
    if (answer != ANSWER_CMGL && answer != ANSWER_OK) {
        return -1;
    }
    // A listing cut short by the time limit would lose the messages behind the cut.
    const std::string text = GetModemReadBuffer();
    if (!atsms::CGSMComPort::HasFinalResult(text)) {
        SetLastError(atsms::ERR_COMPORT_TIMEOUT);
        return -1;
    }
    std::vector<atsms::CStoredEntry> entries = atsms::ParseListing(text);
    const int count = static_cast<int>(entries.size());
    if (m_pExtras) {
        m_pExtras->m_aListed = std::move(entries);
    }
    return count;
}

bool CGSMModem::SelectListedSMS(int i) {
    if (!m_pExtras || i < 0 || static_cast<std::size_t>(i) >= m_pExtras->m_aListed.size()) {
        SetLastError(atsms::ERR_INVALID_ARGUMENT);
        return false;
    }
    const atsms::CStoredEntry entry = m_pExtras->m_aListed[static_cast<std::size_t>(i)];
    ClearReceivedFields();
    bool decoded = entry.m_nLength >= 1 && atsms::HoldsWholePDU(entry.m_strPDU, entry.m_nLength);
    if (decoded) {
        decoded = DecodeReceivedPDU(entry.m_strPDU) >= 0;
    }
    atsms::CModemExtras& extras = *m_pExtras;
    extras.m_nRecvIndex = entry.m_nIndex;
    extras.m_strRecvStorage = extras.m_strStorage;
    extras.m_nRecvStoredStatus = entry.m_nStatus;
    extras.m_strRecvPDU = entry.m_strPDU;
    if (!decoded) {
        extras.m_nRecvMessageType = -1;
        SetLastError(atsms::ERR_INVALID_SMS_LENGTH);
    }
    return decoded;
}

int CGSMModem::DoReadSMSAt(int index) {
    constexpr int kNotRead = 255;
    if (!EnsurePrepared()) {
        return kNotRead;
    }
    if (index < 0) {
        SetLastError(atsms::ERR_INVALID_SMS_INDEX);
        return kNotRead;
    }
    ClearReceivedFields();
    return DoReadStoredSMS(index);
}

bool CGSMModem::DoDeleteSMSAt(int index) {
    if (!EnsurePrepared()) {
        return false;
    }
    if (index < 0) {
        SetLastError(atsms::ERR_INVALID_SMS_INDEX);
        return false;
    }
    return DoDeleteSMS(index);
}
