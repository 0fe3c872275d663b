#include "atsmsd/WebConsole.h"

namespace atsms::smsd {

const WebFile* FindWebFile(const std::string& path) {
    const std::string wanted = path == "/" ? "/index.html" : path;
    for (std::size_t i = 0; i < kWebFileCount; ++i) {
        if (wanted == kWebFiles[i].path) {
            return &kWebFiles[i];
        }
    }
    return nullptr;
}

const std::vector<std::pair<std::string, std::string>>& WebFileHeaders() {
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        // A new build's files are taken at once rather than from a stale cache.
        {"Cache-Control", "no-cache"},
    };
    return headers;
}

}  // namespace atsms::smsd
