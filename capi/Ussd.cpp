// The C interface: a USSD code, a reply to its session, the session ended.
#include <atsms/atsms.h>

#include <climits>
#include <cstring>
#include <string>

#include "capi/Handle.h"

namespace {

// Copies as much of the UTF-8 text as fits in size bytes with its nul, never half a character.
void CopyText(const std::string& text, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return;
    }
    size_t length = text.size() < size ? text.size() : size - 1;
    if (length < text.size()) {
        // Back to the start of the character that did not fit.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The answer of the last exchange into text and *status; its length, or -1 with the code.
int Answer(atsms_modem& handle, bool answered, char* text, size_t size, int* status) {
    CGSMModem& m = handle.modem;
    const std::string answer = answered ? m.GetUSSDText() : std::string();
    CopyText(answer, text, size);
    if (status != nullptr) {
        *status = m.GetUSSDStatus();
    }
    if (!answered) {
        return atsms::capi::FailFromModem(&handle);
    }
    return answer.size() > INT_MAX ? INT_MAX : static_cast<int>(answer.size());
}

template <typename Exchange>
int Run(atsms_modem* modem, const char* argument, char* text, size_t size, int* status,
        Exchange exchange) {
    CopyText(std::string(), text, size);
    if (status != nullptr) {
        *status = -1;
    }
    return atsms::capi::Guarded(modem, [=](atsms_modem& handle) {
        if (argument == nullptr || (text == nullptr && size != 0)) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        return Answer(handle, exchange(handle.modem, argument), text, size, status);
    });
}

}  // namespace

extern "C" {

int atsms_ussd(atsms_modem* modem, const char* code, char* text, size_t size, int* status) {
    return Run(modem, code, text, size, status,
               [](CGSMModem& m, const char* c) { return m.DoSendUSSD(c); });
}

int atsms_ussd_reply(atsms_modem* modem, const char* reply, char* text, size_t size, int* status) {
    return Run(modem, reply, text, size, status,
               [](CGSMModem& m, const char* r) { return m.DoReplyUSSD(r); });
}

int atsms_ussd_cancel(atsms_modem* modem) {
    return atsms::capi::Guarded(modem, [](atsms_modem& handle) {
        return handle.modem.DoCancelUSSD() ? 0 : atsms::capi::FailFromModem(&handle);
    });
}

}  // extern "C"
