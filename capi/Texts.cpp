// The C interface: the static texts of outcomes and delivery states, and the version.
#include <atsms/ErrorCodes.h>
#include <atsms/Version.h>
#include <atsms/atsms.h>

#include "messages/Catalogue.h"

// The outcome codes of the C interface are those of the modem object.
static_assert(ATSMS_ERR_COMPORT_NOT_AVAILABLE == atsms::ERR_COMPORT_NOT_AVAILABLE);
static_assert(ATSMS_ERR_MODEM_NOT_AVAILABLE == atsms::ERR_MODEM_NOT_AVAILABLE);
static_assert(ATSMS_ERR_COMPORT_WRITE == atsms::ERR_COMPORT_WRITE);
static_assert(ATSMS_ERR_COMPORT_READ == atsms::ERR_COMPORT_READ);
static_assert(ATSMS_ERR_MODEM_ANSWER_ERROR == atsms::ERR_MODEM_ANSWER_ERROR);
static_assert(ATSMS_ERR_PIN_EMPTY == atsms::ERR_PIN_EMPTY);
static_assert(ATSMS_ERR_ENTER_PUK == atsms::ERR_ENTER_PUK);
static_assert(ATSMS_ERR_ENTER_PIN2 == atsms::ERR_ENTER_PIN2);
static_assert(ATSMS_ERR_ENTER_PUK2 == atsms::ERR_ENTER_PUK2);
static_assert(ATSMS_ERR_INVALID_SMS_REFERENCE == atsms::ERR_INVALID_SMS_REFERENCE);
static_assert(ATSMS_ERR_INVALID_SMS_INDEX == atsms::ERR_INVALID_SMS_INDEX);
static_assert(ATSMS_ERR_INVALID_SMS_LENGTH == atsms::ERR_INVALID_SMS_LENGTH);
static_assert(ATSMS_ERR_COMPORT_TIMEOUT == atsms::ERR_COMPORT_TIMEOUT);
static_assert(ATSMS_ERR_SMS_TOO_LONG == atsms::ERR_SMS_TOO_LONG);
static_assert(ATSMS_ERR_UNDEFINED_SMS_REFERENCE == atsms::ERR_UNDEFINED_SMS_REFERENCE);
static_assert(ATSMS_ERR_INVALID_ARGUMENT == atsms::ERR_INVALID_ARGUMENT);
static_assert(ATSMS_ERR_PIN_REFUSED == atsms::ERR_PIN_REFUSED);
static_assert(ATSMS_ERR_NO_PROMPT == atsms::ERR_NO_PROMPT);
static_assert(ATSMS_ERR_INVALID_UTF8 == atsms::ERR_INVALID_UTF8);
static_assert(ATSMS_ERR_NO_MEMORY == atsms::ERR_NO_MEMORY);
static_assert(ATSMS_ERR_CME_BASE == atsms::ERR_CME_BASE);
static_assert(ATSMS_ERR_CMS_BASE == atsms::ERR_CMS_BASE);

namespace {

// The catalogue's text under id; every id the tables give has one.
const char* CatalogueText(std::uint32_t id) {
    const char* text = atsms::FindCatalogueText(id);
    return text == nullptr ? "" : text;
}

}  // namespace

extern "C" {

const char* atsms_error_text(unsigned int code) {
    switch (code) {
        case ATSMS_OK:
            return "No error.";
        default:
            return CatalogueText(atsms::ErrorStringId(code));
    }
}

const char* atsms_status_text(int status) {
    return CatalogueText(atsms::DeliveryStatusStringId(status));
}

const char* atsms_version(void) {
    return ATSMS_VERSION_STRING;
}

}  // extern "C"
