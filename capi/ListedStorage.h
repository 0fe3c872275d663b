// The storage a modem lists from when none was chosen (its own choice, perhaps kept from an
// earlier program), asked with AT+CPMS?, so that listed messages say where they are.
#ifndef ATSMS_CAPI_LISTEDSTORAGE_H
#define ATSMS_CAPI_LISTEDSTORAGE_H

#include <atsms/GSMModem.h>

#include <string>

namespace atsms::capi {

// The first storage of a "+CPMS:" answer ("+CPMS: \"SM\",3,20,...": "SM"); "" when the answer
// names none in letters and digits.
std::string ReadStorageOfAnswer(const std::string& answer);

// Asks the modem; "" when it does not tell.
std::string AskReadStorage(CGSMModem& modem);

}  // namespace atsms::capi

#endif
