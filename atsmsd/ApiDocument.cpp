#include "atsmsd/ApiDocument.h"

namespace atsms::smsd {

std::string ApiDocument() {
    return kApiFilesCount == 0
               ? std::string()
               : std::string(reinterpret_cast<const char*>(kApiFiles[0].data), kApiFiles[0].size);
}

}  // namespace atsms::smsd
