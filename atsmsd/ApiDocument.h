// The OpenAPI 3.1 document of the HTTP API (atsmsd/api/openapi.json), compiled into the
// service by the build (a generated source, ApiFiles.cpp) and served at GET /v1/openapi.json.
#ifndef ATSMS_SMSD_API_DOCUMENT_H
#define ATSMS_SMSD_API_DOCUMENT_H

#include <cstddef>
#include <string>

#include "atsmsd/WebConsole.h"

namespace atsms::smsd {

// The generated table: the one file.
extern const WebFile kApiFiles[];
extern const std::size_t kApiFilesCount;

// The document's text.
std::string ApiDocument();

}  // namespace atsms::smsd

#endif
