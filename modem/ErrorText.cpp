// The texts of error codes and delivery states; no modem object is needed for them.
#include <cstdint>
#include <string>

#include <atsms/GSMModem.h>

#include "messages/Catalogue.h"

std::string CGSMModem::GetErrorMessage(std::uint32_t code) {
    return atsms::LoadCatalogueString(atsms::ErrorStringId(code));
}

std::string CGSMModem::GetDeliveryStatusText(int status) {
    return atsms::LoadCatalogueString(atsms::DeliveryStatusStringId(status));
}
