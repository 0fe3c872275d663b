// A request to send a message taken into the queue, as POST /v1/messages and the MQTT
// bridge's send topic both take it: the body checked (MessageRequest), the named modem and
// the expiry checked, and queued once per idempotency key when there is one.
#ifndef ATSMS_SMSD_MESSAGE_INTAKE_H
#define ATSMS_SMSD_MESSAGE_INTAKE_H

#include <cstdint>
#include <functional>
#include <string>

#include "atsmsd/Store.h"

namespace atsms::smsd {

// An idempotency key: 1 to 255 printable ASCII characters.
bool IsIdempotencyKey(const std::string& key);

// What identifies a request's body for its idempotency key: the JSON in one form (the keys
// in order, no spaces), hashed (FNV-1a, 64 bits) so that every build gives the same.
std::string RequestFingerprint(const std::string& body);

struct Intake {
    // 201 queued, 200 the key's message again, 400 a bad request, 422 the key came with
    // another request, 503 the store failed.
    int status = 0;
    std::string error;  // for the client, unless queued
    std::int64_t id = -1;
    OutgoingRequest request;
};

// Takes body (JSON) into the queue; key is the idempotency key or null. isModem tells
// whether a modem of that name exists.
Intake TakeMessageRequest(IStore& store, const std::string& body, const std::string* key,
                          const std::function<bool(const std::string&)>& isModem, std::int64_t now);

}  // namespace atsms::smsd

#endif
