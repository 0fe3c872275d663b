// The messages and lists that the C interface hands out, and how one is taken from the
// received-message getters of a modem object.
#ifndef ATSMS_CAPI_MESSAGE_H
#define ATSMS_CAPI_MESSAGE_H

#include <atsms/GSMModem.h>
#include <atsms/atsms.h>

#include <string>
#include <vector>

struct atsms_message {
    int type = ATSMS_MESSAGE_UNREADABLE;
    std::string number;
    std::string text;
    std::string timestamp;
    std::string dischargeTime;
    int status = -1;
    int reference = -1;
    int concatReference = -1;
    int concatPart = -1;
    int concatTotal = -1;
    int messageClass = -1;
    std::string storage;
    int index = -1;
    int storedStatus = -1;
    std::string pdu;
};

struct atsms_message_list {
    std::vector<atsms_message> messages;
};

namespace atsms::capi {

// The message the modem object read or selected last, of the given type
// (ATSMS_MESSAGE_...).
atsms_message TakeMessage(const CGSMModem& modem, int type);

}  // namespace atsms::capi

#endif
