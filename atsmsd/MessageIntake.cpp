#include "atsmsd/MessageIntake.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "atsmsd/MessageRequest.h"

namespace atsms::smsd {

bool IsIdempotencyKey(const std::string& key) {
    if (key.empty() || key.size() > 255) {
        return false;
    }
    for (char c : key) {
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

std::string RequestFingerprint(const std::string& body) {
    const std::string canonical = nlohmann::json::parse(body, nullptr, false).dump();
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : canonical) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(canonical.size()) + ":" + text;
}

Intake TakeMessageRequest(IStore& store, const std::string& body, const std::string* key,
                          const std::function<bool(const std::string&)>& isModem,
                          std::int64_t now) {
    Intake intake;
    auto refuse = [&intake](int status, std::string error) {
        intake.status = status;
        intake.error = std::move(error);
        return intake;
    };
    if (!ParseMessageRequest(body, intake.request, intake.error)) {
        return refuse(400, intake.error);
    }
    const OutgoingRequest& message = intake.request;
    if (!message.modem.empty() && !isModem(message.modem)) {
        return refuse(400, "modem: no modem is named " + message.modem);
    }
    if (message.expiresAt != 0 && message.expiresAt <= now) {
        return refuse(400, "expires_at: the time has passed");
    }
    if (key != nullptr && !IsIdempotencyKey(*key)) {
        return refuse(400, "Idempotency-Key must be 1 to 255 printable ASCII characters");
    }
    if (key != nullptr) {
        const AddedMessage added =
            store.AddMessageOnce(message, *key, RequestFingerprint(body), now);
        if (added.conflict) {
            return refuse(422, "the Idempotency-Key was used with another request");
        }
        intake.id = added.id;
        intake.status = added.repeated ? 200 : 201;
    } else {
        intake.id = store.AddMessage(message, now);
        intake.status = 201;
    }
    if (intake.id < 0) {
        return refuse(503, "the message could not be queued");
    }
    return intake;
}

}  // namespace atsms::smsd
