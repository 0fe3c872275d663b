// The web console's files (atsmsd/web/), compiled into the service by the build (a generated
// source, WebFiles.cpp), and the headers they are served with.
#ifndef ATSMS_SMSD_WEB_CONSOLE_H
#define ATSMS_SMSD_WEB_CONSOLE_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace atsms::smsd {

struct WebFile {
    const char* path;  // "/index.html", "/app.js", ...
    const char* contentType;
    const unsigned char* data;
    std::size_t size;
};

// The generated table.
extern const WebFile kWebFiles[];
extern const std::size_t kWebFileCount;

// The file at a request's path ("/" is "/index.html"), or null.
const WebFile* FindWebFile(const std::string& path);

// The headers of every console file: a policy that allows the console's own files only (no
// inline script or style, no framing), no sniffing of types, no referrer.
const std::vector<std::pair<std::string, std::string>>& WebFileHeaders();

}  // namespace atsms::smsd

#endif
