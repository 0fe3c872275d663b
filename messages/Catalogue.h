// The English texts of error codes and delivery states, by string id.
#ifndef ATSMS_MESSAGES_CATALOGUE_H
#define ATSMS_MESSAGES_CATALOGUE_H

#include <cstdint>
#include <string>

namespace atsms {

// The string id of an error code's text (own, CME or CMS range by unsigned comparison).
std::uint32_t ErrorStringId(std::uint32_t code);
// The string id of a delivery state's text; negative values take the default.
std::uint32_t DeliveryStatusStringId(int status);
// The text stored under a string id, static; null when there is none.
const char* FindCatalogueText(std::uint32_t id);
// The text stored under a string id; empty when there is none.
std::string LoadCatalogueString(std::uint32_t id);
// Number of entries of the string table.
std::size_t CatalogueSize();

}  // namespace atsms

#endif
