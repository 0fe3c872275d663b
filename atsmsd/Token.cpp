#include "atsmsd/Token.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace atsms::smsd {

bool ReadFirstLine(const std::string& path, std::string& line, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::string content;
    content.resize(kMaxSecretFileBytes + 1);
    file.read(&content[0], static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(file.gcount()));
    if (content.size() > kMaxSecretFileBytes) {
        error = path + ": larger than " + std::to_string(kMaxSecretFileBytes) + " bytes";
        return false;
    }
    const std::size_t end = content.find('\n');
    std::string first = content.substr(0, end);
    if (!first.empty() && first.back() == '\r') {
        first.pop_back();
    }
    if (first.empty()) {
        error = path + ": the first line is empty";
        return false;
    }
    // No client could send such a secret in a header, nor a modem take it in a command.
    if (first.find('\0') != std::string::npos) {
        error = path + ": the first line holds a NUL byte";
        return false;
    }
    if (first.find_first_not_of(" \t") == std::string::npos) {
        error = path + ": the first line is only blanks";
        return false;
    }
    line = first;
    return true;
}

bool IsOpenToEveryone(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IROTH | S_IWOTH)) != 0;
}

std::string SecretFileFingerprint(const std::string& path) {
    if (path.empty()) {
        return std::string();
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return path;
    }
    return path + ":" + std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) +
           "." + std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ino);
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
    const std::size_t length = a.size() > b.size() ? a.size() : b.size();
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        difference |= x ^ y;
    }
    return difference == 0;
}

bool IsBearerToken(std::string_view header, std::string_view token) {
    constexpr std::string_view kScheme = "Bearer ";
    if (header.size() < kScheme.size() || header.substr(0, kScheme.size()) != kScheme) {
        return false;
    }
    return EqualInConstantTime(header.substr(kScheme.size()), token);
}

}  // namespace atsms::smsd
