// The C interface: a message taken from the modem object, its accessors, and lists.
#include "capi/Message.h"

#include <new>

namespace atsms::capi {

atsms_message TakeMessage(const CGSMModem& modem, int type) {
    atsms_message m;
    m.type = type;
    m.storage = modem.GetRecvSMSStorage();
    m.index = modem.GetRecvSMSIndex();
    m.storedStatus = modem.GetRecvSMSStoredStatus();
    m.pdu = modem.GetRecvSMSPDU();
    if (type == ATSMS_MESSAGE_UNREADABLE) {
        return m;
    }
    m.number = modem.GetRecvSMSSenderUTF8();
    m.text = modem.GetRecvSMSTextUTF8();
    m.timestamp = modem.GetRecvSMSServiceCentreTimestampISO();
    if (type == ATSMS_MESSAGE_STATUS_REPORT) {
        m.dischargeTime = modem.GetRecvSMSTimestampISO();
        m.status = modem.GetRecvSMSStatusReport();
    }
    if (type != ATSMS_MESSAGE_DELIVER) {
        m.reference = modem.GetRecvSMSReferenceNumber();
    }
    m.concatReference = modem.GetRecvSMSConcatReference();
    m.concatPart = modem.GetRecvSMSConcatPart();
    m.concatTotal = modem.GetRecvSMSConcatTotal();
    m.messageClass = modem.GetRecvSMSMessageClass();
    return m;
}

}  // namespace atsms::capi

namespace {

const char* Text(const atsms_message* message, std::string atsms_message::*field) {
    return message == nullptr ? "" : (message->*field).c_str();
}

int Number(const atsms_message* message, int atsms_message::*field) {
    return message == nullptr ? -1 : message->*field;
}

}  // namespace

extern "C" {

int atsms_message_type(const atsms_message* message) {
    return Number(message, &atsms_message::type);
}

const char* atsms_message_number(const atsms_message* message) {
    return Text(message, &atsms_message::number);
}

const char* atsms_message_text(const atsms_message* message) {
    return Text(message, &atsms_message::text);
}

const char* atsms_message_timestamp(const atsms_message* message) {
    return Text(message, &atsms_message::timestamp);
}

const char* atsms_message_discharge_time(const atsms_message* message) {
    return Text(message, &atsms_message::dischargeTime);
}

int atsms_message_status(const atsms_message* message) {
    return Number(message, &atsms_message::status);
}

int atsms_message_reference(const atsms_message* message) {
    return Number(message, &atsms_message::reference);
}

int atsms_message_concat_reference(const atsms_message* message) {
    return Number(message, &atsms_message::concatReference);
}

int atsms_message_concat_part(const atsms_message* message) {
    return Number(message, &atsms_message::concatPart);
}

int atsms_message_concat_total(const atsms_message* message) {
    return Number(message, &atsms_message::concatTotal);
}

int atsms_message_class(const atsms_message* message) {
    return Number(message, &atsms_message::messageClass);
}

const char* atsms_message_storage(const atsms_message* message) {
    return Text(message, &atsms_message::storage);
}

int atsms_message_index(const atsms_message* message) {
    return Number(message, &atsms_message::index);
}

int atsms_message_stored_status(const atsms_message* message) {
    return Number(message, &atsms_message::storedStatus);
}

const char* atsms_message_pdu(const atsms_message* message) {
    return Text(message, &atsms_message::pdu);
}

atsms_message* atsms_message_copy(const atsms_message* message) {
    if (message == nullptr) {
        return nullptr;
    }
    try {
        return new atsms_message(*message);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void atsms_message_free(atsms_message* message) {
    delete message;
}

int atsms_list_count(const atsms_message_list* list) {
    return list == nullptr ? 0 : static_cast<int>(list->messages.size());
}

const atsms_message* atsms_list_get(const atsms_message_list* list, int i) {
    if (list == nullptr || i < 0 || static_cast<std::size_t>(i) >= list->messages.size()) {
        return nullptr;
    }
    return &list->messages[static_cast<std::size_t>(i)];
}

void atsms_list_free(atsms_message_list* list) {
    delete list;
}

}  // extern "C"
