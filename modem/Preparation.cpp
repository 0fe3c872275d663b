// Bringing a connected modem into the state that sending and receiving need: reset, echo,
// extended errors, SIM codes, PDU mode and the service centre; plus the modem's identity.
#include <atsms/GSMModem.h>

#include <string>

#include "modem/ModemExtras.h"
#include "modem/TextUtil.h"
#include "modem/UssdLines.h"

namespace {

constexpr std::uint32_t kPinQueryWaitMs = 1000;
// SIM code checks are slow on many modems; the answer is read only after this pause.
constexpr std::uint32_t kSimCodeWaitMs = 5000;
constexpr int kPduMode = 0;

// The three networks whose own service centre replaces the one the caller gave.
struct ServiceCentreRow {
    _ModemAnswerEnum network;
    _ModemAnswerEnum alreadySet;
    const char* address;
};

constexpr ServiceCentreRow kServiceCentres[] = {
    {ANSWER_NETWORK_23102, ANSWER_SMSC_23102, "+421903333000"},
    {ANSWER_NETWORK_23101, ANSWER_SMSC_23101, "+421905303303"},
    {ANSWER_NETWORK_23106, ANSWER_SMSC_23106, "+421949909909"},
};

}  // namespace

bool CGSMModem::SingleCommand(const std::string& command, std::uint32_t waitMs) {
    if (!DoATCommand(command.c_str())) {
        return false;
    }
    if (waitMs > 0) {
        Pause(waitMs);
    }
    return DoReadModemAnswer() == ANSWER_OK;
}

bool CGSMModem::DoSetDefaultConfigurationZ() {
    return SingleCommand("ATZ\r", 0);
}

bool CGSMModem::DoSetEcho(bool on) {
    return SingleCommand(on ? "ATE1\r" : "ATE0\r", 0);
}

bool CGSMModem::DoSetReportMobileEquipementErrors(bool on) {
    return SingleCommand(on ? "AT+CMEE=1\r" : "AT+CMEE=0\r", 0);
}

bool CGSMModem::DoSetPreferredMessageFormat(int format) {
    return SingleCommand("AT+CMGF=" + std::to_string(format) + "\r", 0);
}

bool CGSMModem::DoInitModem() {
    return DoSetDefaultConfigurationZ() && DoSetEcho(true) &&
           DoSetReportMobileEquipementErrors(true);
}

bool CGSMModem::DoEnterPIN(const char* pin) {
    // An explicit entry is the caller's decision: it lifts a refusal of the stored PIN.
    AllowPINEntry();
    return EnterPIN(pin);
}

void CGSMModem::AllowPINEntry() {
    if (m_pExtras) {
        m_pExtras->m_bPINRefused = false;
        m_pExtras->m_bPINUnconfirmed = false;
    }
}

bool CGSMModem::EnterPIN(const char* pin) {
    // Kept whatever happens: the next preparation uses it.
    m_strPIN = atsms::SafeText(pin);
    if (!DoATCommand("AT+CPIN?\r")) {
        return false;
    }
    Pause(kPinQueryWaitMs);
    switch (DoReadModemAnswer()) {
        case ANSWER_CPIN_READY:
            if (m_pExtras) {
                m_pExtras->m_bPINUnconfirmed = false;
            }
            return true;
        case ANSWER_CPIN_SIM_PIN:
            if (m_strPIN.empty()) {
                SetLastError(atsms::ERR_PIN_EMPTY);
                return false;
            }
            if (m_pExtras && (m_pExtras->m_bPINRefused || m_pExtras->m_bPINUnconfirmed)) {
                // A refused PIN is not entered again, and one that the SIM still asks for
                // after it was entered counts as refused. A SIM unlocked meanwhile (by a PUK,
                // say) answers READY above and needs no PIN.
                m_pExtras->m_bPINUnconfirmed = false;
                m_pExtras->m_bPINRefused = true;
                SetLastError(atsms::ERR_PIN_REFUSED);
                return false;
            }
            if (!IsSafeArgument(m_strPIN, atsms::IsSimCode)) {
                return false;
            }
            return SendPIN();
        default:
            // PUK, PIN2 and PUK2 requests are left to the application; the reader has
            // already left their codes.
            return false;
    }
}

bool CGSMModem::SendPIN() {
    if (!DoATCommand(("AT+CPIN=" + m_strPIN + "\r").c_str())) {
        return false;
    }
    Pause(kSimCodeWaitMs);
    const _ModemAnswerEnum answer = DoReadModemAnswer();
    if (answer == ANSWER_OK) {
        return true;
    }
    // Every wrong PIN costs one of the SIM's few tries, so a PIN that may have been taken
    // as wrong is not entered again by the preparation: "+CME ERROR: 16" (incorrect
    // password) says so; after any other answer, or none, the next PIN query tells.
    if (m_pExtras) {
        if (answer == ANSWER_CME_ERROR && GetLastError() == atsms::ERR_CME_BASE + 16) {
            m_pExtras->m_bPINRefused = true;
        } else {
            m_pExtras->m_bPINUnconfirmed = true;
        }
    }
    return false;
}

bool CGSMModem::DoEnterPUK(const char* puk) {
    const std::string code = atsms::SafeText(puk);
    if (!IsSafeArgument(code, atsms::IsSimCode) || !IsSafeArgument(m_strNewPIN, atsms::IsSimCode)) {
        return false;
    }
    return SingleCommand("AT+CPIN=" + code + "," + m_strNewPIN + "\r", kSimCodeWaitMs);
}

bool CGSMModem::DoEnterPIN2(const char* pin2) {
    const std::string code = atsms::SafeText(pin2);
    if (!IsSafeArgument(code, atsms::IsSimCode)) {
        return false;
    }
    return SingleCommand("AT+CPIN2=" + code + "\r", kSimCodeWaitMs);
}

bool CGSMModem::DoEnterPUK2(const char* puk2) {
    const std::string code = atsms::SafeText(puk2);
    if (!IsSafeArgument(code, atsms::IsSimCode) || !IsSafeArgument(m_strNewPIN, atsms::IsSimCode)) {
        return false;
    }
    return SingleCommand("AT+CPIN2=" + code + "," + m_strNewPIN + "\r", kSimCodeWaitMs);
}

void CGSMModem::SetNewPIN(const char* newPin) {
    m_strNewPIN = atsms::SafeText(newPin);
}

_ModemAnswerEnum CGSMModem::DoGetNetworkOperator() {
    // Automatic registration, with the operator reported as a number.
    if (!DoATCommand("AT+COPS=0,2\r")) {
        return ANSWER_ERROR;
    }
    const _ModemAnswerEnum selected = DoReadNetworkAnswer();
    if (selected != ANSWER_OK && selected != ANSWER_OK_NUMERIC) {
        return ANSWER_ERROR;
    }
    if (!DoATCommand("AT+COPS?\r")) {
        return ANSWER_ERROR;
    }
    return DoReadModemAnswer();
}

bool CGSMModem::DoEnterServiceCenterAddress(const char* address) {
    m_strServiceCenterAddress = atsms::SafeText(address);
    const _ModemAnswerEnum centre = DoATCommand("AT+CSCA?\r") ? DoReadModemAnswer() : ANSWER_ERROR;
    // Asked whatever the centre query gave: a failure there only means the caller's
    // address is written.
    const _ModemAnswerEnum network = DoGetNetworkOperator();
    for (const ServiceCentreRow& row : kServiceCentres) {
        if (network != row.network) {
            continue;
        }
        if (centre == row.alreadySet) {
            return true;
        }
        // Kept in the member, so later preparations pass the network's centre.
        m_strServiceCenterAddress = row.address;
        break;
    }
    if (!IsSafeArgument(m_strServiceCenterAddress, atsms::IsServiceCentreAddress)) {
        return false;
    }
    return SingleCommand("AT+CSCA=" + m_strServiceCenterAddress + "\r", 0);
}

std::string CGSMModem::GetModemManufacturer() {
    if (!DoATCommand("AT+CGMI\r")) {
        return std::string();
    }
    return DoReadModemAnswerData();
}

std::string CGSMModem::GetModemModel() {
    if (!DoATCommand("AT+CGMM\r")) {
        return std::string();
    }
    return DoReadModemAnswerData();
}

bool CGSMModem::PrepareModem(bool* pinFailed) {
    if (pinFailed != nullptr) {
        *pinFailed = false;
    }
    if (!DoSetDefaultConfigurationZ() || !DoSetEcho(true) ||
        !DoSetReportMobileEquipementErrors(true)) {
        return false;
    }
    // EnterPIN copies its argument before it overwrites m_strPIN with it. It is not
    // DoEnterPIN, which would lift a refusal.
    if (!EnterPIN(m_strPIN.c_str())) {
        if (pinFailed != nullptr) {
            *pinFailed = true;
        }
        return false;
    }
    if (!DoSetPreferredMessageFormat(kPduMode)) {
        return false;
    }
    if (m_pExtras && m_pExtras->m_bPrepareCharacterSet) {
        DoPrepareCharacterSet();
    }
    // A centre the modem reports in UCS2 hexadecimal, or not at all, cannot be written back:
    // a program without a centre of its own leaves the modem's as it is.
    const bool keepCentre = m_pExtras && m_pExtras->m_bKeepServiceCenter;
    if (!keepCentre && !DoEnterServiceCenterAddress(m_strServiceCenterAddress.c_str())) {
        return false;
    }
    // The reset at the start switched notifications off; they go on as they were chosen.
    if (m_pExtras && m_pExtras->m_bNotificationsOn) {
        std::string info;
        DoQuery(m_pExtras->m_strNotificationCommand, info);
    }
    return true;
}

void CGSMModem::DoPrepareCharacterSet() {
    const std::uint32_t error = GetLastError();
    std::string info;
    if (DoQuery("AT+CSCS=\"GSM\"\r", info)) {
        m_pExtras->m_strCharacterSet = "GSM";
    } else if (DoQuery("AT+CSCS?\r", info)) {
        m_pExtras->m_strCharacterSet = atsms::CharsetNameOf(info);
    } else {
        m_pExtras->m_strCharacterSet.clear();
    }
    SetLastError(error);
}

void CGSMModem::SetKeepModemServiceCenter(bool keep) {
    if (m_pExtras) {
        m_pExtras->m_bKeepServiceCenter = keep;
    }
}

bool CGSMModem::GetKeepModemServiceCenter() const {
    return m_pExtras && m_pExtras->m_bKeepServiceCenter;
}

void CGSMModem::SetPrepareCharacterSet(bool prepare) {
    if (m_pExtras) {
        m_pExtras->m_bPrepareCharacterSet = prepare;
    }
}

std::string CGSMModem::GetCharacterSet() const {
    return m_pExtras ? m_pExtras->m_strCharacterSet : std::string();
}

bool CGSMModem::DoPrepareModem() {
    m_bModemReady = PrepareModem(nullptr);
    return m_bModemReady;
}

bool CGSMModem::EnsurePrepared() {
    if (!m_bModemReady && !PrepareModem(nullptr)) {
        return false;
    }
    m_bModemReady = true;
    return true;
}
