#include "cli/Secrets.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "text/Trim.h"

namespace atsms::cli {

std::vector<std::string> Secrets::All() const {
    std::vector<std::string> all;
    for (const auto* code : {&pin, &puk, &pin2, &puk2, &newPin}) {
        if (*code && !(*code)->empty()) {
            all.push_back(**code);
        }
    }
    return all;
}

bool ReadSecretFile(const std::string& path, std::string& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    std::getline(file, line);
    line = std::string(TrimWhiteSpace(line));
    if (line.empty()) {
        error = path + " holds no code on its first line";
        return false;
    }
    out = line;
    return true;
}

bool LoadSecrets(const SecretFiles& files, const EnvironmentLookup& environment, Secrets& out,
                 std::string& error) {
    const struct {
        const std::string* file;
        const char* variable;
        std::optional<std::string> Secrets::*field;
    } kSources[] = {
        {&files.pin, "ATSMS_PIN", &Secrets::pin},
        {&files.puk, "ATSMS_PUK", &Secrets::puk},
        {&files.pin2, "ATSMS_PIN2", &Secrets::pin2},
        {&files.puk2, "ATSMS_PUK2", &Secrets::puk2},
        {&files.newPin, "ATSMS_NEW_PIN", &Secrets::newPin},
    };
    Secrets result;
    for (const auto& source : kSources) {
        if (!source.file->empty()) {
            std::string code;
            if (!ReadSecretFile(*source.file, code, error)) {
                return false;
            }
            result.*source.field = code;
        } else if (environment) {
            if (std::optional<std::string> value = environment(source.variable)) {
                const std::string code(TrimWhiteSpace(*value));
                if (!code.empty()) {
                    result.*source.field = code;
                }
            }
        }
    }
    out = std::move(result);
    return true;
}

}  // namespace atsms::cli
