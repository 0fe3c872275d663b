#include "cli/Secrets.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "text/Trim.h"

namespace atsms::cli {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Whether users other than the owner may read the file.
bool ReadableByOthers(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return false;
#else
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
#endif
}

}  // namespace

std::vector<std::string> Secrets::All() const {
    std::vector<std::string> all;
    for (const auto* code : {&pin, &puk, &pin2, &puk2, &newPin}) {
        if (*code && !(*code)->empty()) {
            all.push_back(**code);
        }
    }
    return all;
}

bool HasCodeForm(const std::string& code, std::size_t minDigits, std::size_t maxDigits) {
    if (code.size() < minDigits || code.size() > maxDigits) {
        return false;
    }
    for (const char c : code) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool ReadSecretFile(const std::string& path, std::string& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than allowed tells a file that is too large, without reading it all
    // (a device such as /dev/zero has no end).
    std::string content(kMaxSecretFileBytes + 1, '\0');
    file.read(&content[0], static_cast<std::streamsize>(content.size()));
    if (file.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    content.resize(static_cast<std::size_t>(file.gcount()));
    if (content.size() > kMaxSecretFileBytes) {
        error = path + " is larger than a file with a SIM code can be (" +
                std::to_string(kMaxSecretFileBytes) + " bytes)";
        return false;
    }
    if (StartsWith(content, "\xEF\xBB\xBF") || StartsWith(content, "\xFF\xFE") ||
        StartsWith(content, "\xFE\xFF")) {
        error = path + " starts with a byte-order mark: save it as plain text";
        return false;
    }
    if (content.find('\0') != std::string::npos) {
        error = path + " holds a NUL byte: it is no text file with a SIM code";
        return false;
    }
    const std::string line(TrimWhiteSpace(content.substr(0, content.find('\n'))));
    if (line.empty()) {
        error = path + " holds no code on its first line";
        return false;
    }
    if (std::any_of(line.begin(), line.end(), IsWhiteSpace)) {
        error = path + " holds blanks inside the code on its first line";
        return false;
    }
    out = line;
    return true;
}

bool LoadSecrets(const SecretFiles& files, const EnvironmentLookup& environment, Secrets& out,
                 std::string& error, std::vector<std::string>& warnings) {
    const struct {
        const std::string* file;
        const char* option;
        const char* variable;
        const char* name;
        std::size_t minDigits;
        std::size_t maxDigits;
        std::optional<std::string> Secrets::*field;
    } kSources[] = {
        {&files.pin, "--pin-file", "ATSMS_PIN", "PIN", 4, 8, &Secrets::pin},
        {&files.puk, "--puk-file", "ATSMS_PUK", "PUK", 8, 8, &Secrets::puk},
        {&files.pin2, "--pin2-file", "ATSMS_PIN2", "PIN2", 4, 8, &Secrets::pin2},
        {&files.puk2, "--puk2-file", "ATSMS_PUK2", "PUK2", 8, 8, &Secrets::puk2},
        {&files.newPin, "--new-pin-file", "ATSMS_NEW_PIN", "new PIN", 4, 8, &Secrets::newPin},
    };
    Secrets result;
    std::vector<std::string> notes;
    for (const auto& source : kSources) {
        std::string code;
        std::string from;
        if (!source.file->empty()) {
            if (!ReadSecretFile(*source.file, code, error)) {
                return false;
            }
            from = *source.file;
            if (ReadableByOthers(*source.file)) {
                notes.push_back(*source.file + " (" + source.option +
                                ") can be read by other users; chmod 600 " + *source.file);
            }
        } else if (environment) {
            if (std::optional<std::string> value = environment(source.variable)) {
                code = std::string(TrimWhiteSpace(*value));
                from = source.variable;
            }
        }
        if (code.empty()) {
            continue;
        }
        if (!HasCodeForm(code, source.minDigits, source.maxDigits)) {
            const std::string digits = source.minDigits == source.maxDigits
                                           ? std::to_string(source.minDigits) + " digits"
                                           : std::to_string(source.minDigits) + " to " +
                                                 std::to_string(source.maxDigits) + " digits";
            error = std::string("the ") + source.name + " in " + from + " is not " + digits +
                    "; it was not sent to the SIM";
            return false;
        }
        result.*source.field = code;
    }
    out = std::move(result);
    warnings.insert(warnings.end(), notes.begin(), notes.end());
    return true;
}

}  // namespace atsms::cli
