// The C interface: sending a UTF-8 text, and the parts it takes.
#include <atsms/atsms.h>

#include "capi/Handle.h"
#include "pdu/SubmitEncoder.h"

namespace {

constexpr int kKnownFlags = ATSMS_SEND_STATUS_REPORT | ATSMS_SEND_FLASH;
// One attempt per part, as the tool makes: a part whose result was lost is not sent twice.
constexpr std::uint8_t kAttempts = 1;

// The parts text takes with flags (the options the handle sends with), or -1 with the code
// in the handle. The destination does not change the parts: it lies outside the user data.
int CountParts(atsms_modem& handle, const char* text, int flags) {
    atsms::SubmitOptions options;
    options.statusReport = (flags & ATSMS_SEND_STATUS_REPORT) != 0;
    options.messageClass = (flags & ATSMS_SEND_FLASH) != 0 ? 0 : -1;
    atsms::SubmitMessage message;
    switch (atsms::EncodeSubmitMessage("0", false, text, options, message)) {
        case atsms::kTextOK:
            return static_cast<int>(message.parts.size());
        case atsms::kTextInvalidUTF8:
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_UTF8);
        case atsms::kTextTooManyParts:
            return atsms::capi::Fail(&handle, ATSMS_ERR_SMS_TOO_LONG);
        default:
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
    }
}

}  // namespace

extern "C" {

int atsms_count_parts(atsms_modem* modem, const char* text, int flags) {
    return atsms::capi::Guarded(modem, [text, flags](atsms_modem& handle) {
        if (text == nullptr || (flags & ~kKnownFlags) != 0) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        return CountParts(handle, text, flags);
    });
}

int atsms_send(atsms_modem* modem, const char* number, const char* text, int flags, int* references,
               int max_references) {
    return atsms::capi::Guarded(modem, [=](atsms_modem& handle) {
        if (number == nullptr || text == nullptr || (flags & ~kKnownFlags) != 0 ||
            (references != nullptr && max_references < 0)) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        handle.sentParts = 0;
        const int needed = CountParts(handle, text, flags);
        if (needed < 0) {
            return -1;
        }
        if (references != nullptr && needed > max_references) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        CGSMModem& m = handle.modem;
        m.SetSendSMSClass((flags & ATSMS_SEND_FLASH) != 0 ? 0 : -1);
        const int parts =
            m.DoSendSMSUTF8(number, text, (flags & ATSMS_SEND_STATUS_REPORT) != 0, kAttempts);
        handle.sentParts = m.GetSentSMSParts();
        if (references != nullptr) {
            for (int part = 1; part <= handle.sentParts && part <= max_references; ++part) {
                references[part - 1] = m.GetSentSMSReference(part);
            }
        }
        return parts < 0 ? atsms::capi::FailFromModem(&handle) : parts;
    });
}

int atsms_sent_parts(const atsms_modem* modem) {
    return modem == nullptr ? -1 : modem->sentParts;
}

}  // extern "C"
