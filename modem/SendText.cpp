// Sending a UTF-8 text of any length: the options, the parts with their attempts, and the
// references the modem gives them.
#include <atsms/GSMModem.h>

#include <chrono>
#include <random>
#include <string>

#include "modem/ModemExtras.h"
#include "modem/TextUtil.h"
#include "pdu/DataCoding.h"
#include "pdu/SubmitEncoder.h"

namespace atsms {

unsigned SeedConcatReference() noexcept {
    try {
        std::random_device device;
        return device();
    } catch (...) {
        // No source of randomness: the time still differs from run to run.
        return static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

}  // namespace atsms

namespace {

std::uint32_t ErrorOfText(int result) {
    switch (result) {
        case atsms::kTextInvalidUTF8:
            return atsms::ERR_INVALID_UTF8;
        case atsms::kTextTooManyParts:
            return atsms::ERR_SMS_TOO_LONG;
        default:  // kTextNotGSM7
            return atsms::ERR_INVALID_ARGUMENT;
    }
}

}  // namespace

int CGSMModem::DoSendSMSUTF8(const char* number, const char* text, bool statusReport,
                             std::uint8_t attempts) {
    if (!m_pExtras) {
        return -1;
    }
    atsms::CModemExtras& extras = *m_pExtras;
    extras.m_anSentReferences.clear();
    extras.m_nSentEncoding = -1;

    std::string digits;
    bool international = false;
    if (!atsms::SplitDestination(atsms::SafeText(number), digits, international)) {
        SetLastError(atsms::ERR_INVALID_ARGUMENT);
        return -1;
    }
    atsms::SubmitOptions options;
    options.statusReport = statusReport;
    options.messageClass = extras.m_nSendClass;
    options.validityMinutes = extras.m_nSendValidity;
    options.rejectDuplicates = extras.m_bSendRejectDuplicates;
    options.encoding = extras.m_nSendEncoding;
    options.reference16 = extras.m_bSendConcatReference16;
    options.reference = static_cast<int>(extras.m_nNextConcatReference & 0xFFFFu);
    atsms::SubmitMessage message;
    const int result =
        atsms::EncodeSubmitMessage(digits, international, atsms::SafeText(text), options, message);
    if (result != atsms::kTextOK) {
        SetLastError(ErrorOfText(result));
        return -1;
    }
    if (message.parts.size() > 1) {
        ++extras.m_nNextConcatReference;
    }
    extras.m_nSentEncoding = message.alphabet == atsms::kAlphabetUCS2 ? atsms::SMS_ENCODING_UCS2
                                                                      : atsms::SMS_ENCODING_GSM7;

    // Each part as DoSendSMS sends its message: prepared when needed, tried up to attempts
    // times, the next part only after the modem accepted this one.
    for (const atsms::SubmitPart& part : message.parts) {
        int reference = -1;
        for (unsigned attempt = 0; attempt < attempts && reference == -1; ++attempt) {
            if (!m_bModemReady) {
                bool pinFailed = false;
                if (!PrepareModem(&pinFailed)) {
                    if (pinFailed) {
                        return -1;
                    }
                    continue;
                }
            }
            reference = DoSendPDU(part.pdu, part.tpduLength);
            m_bModemReady = reference != -1;
        }
        if (reference == -1) {
            return -1;
        }
        extras.m_anSentReferences.push_back(reference);
    }
    return static_cast<int>(extras.m_anSentReferences.size());
}

void CGSMModem::SetSendSMSClass(int messageClass) {
    if (m_pExtras) {
        m_pExtras->m_nSendClass = messageClass >= 0 && messageClass <= 3 ? messageClass : -1;
    }
}

void CGSMModem::SetSendSMSValidity(int minutes) {
    if (m_pExtras) {
        m_pExtras->m_nSendValidity = minutes >= 1 ? minutes : -1;
    }
}

void CGSMModem::SetSendSMSRejectDuplicates(bool reject) {
    if (m_pExtras) {
        m_pExtras->m_bSendRejectDuplicates = reject;
    }
}

void CGSMModem::SetSendSMSEncoding(int encoding) {
    if (m_pExtras) {
        const bool known =
            encoding == atsms::SMS_ENCODING_GSM7 || encoding == atsms::SMS_ENCODING_UCS2;
        m_pExtras->m_nSendEncoding = known ? encoding : atsms::SMS_ENCODING_AUTO;
    }
}

void CGSMModem::SetSendSMSConcatReference16(bool wide) {
    if (m_pExtras) {
        m_pExtras->m_bSendConcatReference16 = wide;
    }
}

int CGSMModem::GetSentSMSParts() const {
    return m_pExtras ? static_cast<int>(m_pExtras->m_anSentReferences.size()) : 0;
}

int CGSMModem::GetSentSMSReference(int part) const {
    if (!m_pExtras || part < 1 || part > GetSentSMSParts()) {
        return -1;
    }
    return m_pExtras->m_anSentReferences[static_cast<std::size_t>(part - 1)];
}

int CGSMModem::GetSentSMSEncoding() const {
    return m_pExtras ? m_pExtras->m_nSentEncoding : -1;
}
