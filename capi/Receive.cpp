// The C interface: choosing a storage, taking the next message out of the modem, listing a
// storage, deleting by index.
#include <atsms/atsms.h>

#include <memory>
#include <string>

#include "capi/Handle.h"
#include "capi/ListedStorage.h"
#include "capi/Message.h"

namespace {

constexpr int kNotRead = 255;  // DoReadSMS: no message was read

// Whether the last answer was a listing without entries: nothing to read rather than a
// failure.
bool StorageWasEmpty(const std::string& lastAnswer) {
    return lastAnswer.find("OK") != std::string::npos &&
           lastAnswer.find("ERROR") == std::string::npos &&
           lastAnswer.find("+CMGL:") == std::string::npos &&
           lastAnswer.find("+CMGR:") == std::string::npos;
}

// Chooses storage unless it is NULL; false with the code in the handle.
bool SelectStorage(atsms_modem& handle, const char* storage) {
    if (storage == nullptr || handle.modem.DoSelectSMSStorage(storage)) {
        return true;
    }
    atsms::capi::FailFromModem(&handle);
    return false;
}

}  // namespace

extern "C" {

int atsms_select_storage(atsms_modem* modem, const char* storage) {
    return atsms::capi::Guarded(modem, [storage](atsms_modem& handle) {
        if (storage == nullptr) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        return SelectStorage(handle, storage) ? 0 : -1;
    });
}

int atsms_read(atsms_modem* modem, atsms_message** message) {
    if (message != nullptr) {
        *message = nullptr;
    }
    return atsms::capi::Guarded(modem, [message](atsms_modem& handle) {
        if (message == nullptr) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        CGSMModem& m = handle.modem;
        const int type = m.DoReadSMS();
        if (type >= ATSMS_MESSAGE_DELIVER && type <= ATSMS_MESSAGE_STATUS_REPORT) {
            *message = new atsms_message(atsms::capi::TakeMessage(m, type));
            return 1;
        }
        if (type == kNotRead && m.GetLastError() != atsms::ERR_COMPORT_NOT_AVAILABLE &&
            StorageWasEmpty(m.GetModemReadBuffer())) {
            return 0;
        }
        return atsms::capi::FailFromModem(&handle);
    });
}

int atsms_list(atsms_modem* modem, const char* storage, atsms_message_list** list) {
    if (list != nullptr) {
        *list = nullptr;
    }
    return atsms::capi::Guarded(modem, [storage, list](atsms_modem& handle) {
        if (list == nullptr) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        if (!SelectStorage(handle, storage)) {
            return -1;
        }
        CGSMModem& m = handle.modem;
        const int count = m.DoListSMS();
        if (count < 0) {
            return atsms::capi::FailFromModem(&handle);
        }
        auto listed = std::make_unique<atsms_message_list>();
        listed->messages.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const bool decoded = m.SelectListedSMS(i);
            listed->messages.push_back(atsms::capi::TakeMessage(
                m, decoded ? m.GetRecvSMSMessageType() : ATSMS_MESSAGE_UNREADABLE));
        }
        // No storage chosen: the modem's own, so that each message says where it is.
        if (count > 0 && listed->messages.front().storage.empty()) {
            const std::string own = atsms::capi::AskReadStorage(m);
            for (atsms_message& message : listed->messages) {
                message.storage = own;
            }
        }
        *list = listed.release();
        return count;
    });
}

int atsms_delete(atsms_modem* modem, const char* storage, int index) {
    return atsms::capi::Guarded(modem, [storage, index](atsms_modem& handle) {
        if (index < 0) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        if (!SelectStorage(handle, storage)) {
            return -1;
        }
        return handle.modem.DoDeleteSMSAt(index) ? 0 : atsms::capi::FailFromModem(&handle);
    });
}

}  // extern "C"
