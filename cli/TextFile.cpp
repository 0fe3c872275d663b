#include "cli/TextFile.h"

#include <cerrno>
#include <cstring>

namespace atsms::cli {

namespace {

bool ReadAll(std::FILE* file, std::string& text) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    return std::ferror(file) == 0;
}

}  // namespace

bool ReadTextFile(const std::string& path, std::FILE* input, std::string& text,
                  std::string& error) {
    text.clear();
    bool read = false;
    if (path == "-") {
        read = ReadAll(input, text);
    } else {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            error = std::strerror(errno);
            return false;
        }
        read = ReadAll(file, text);
        std::fclose(file);
    }
    if (!read) {
        error = std::strerror(errno);
        return false;
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return true;
}

}  // namespace atsms::cli
