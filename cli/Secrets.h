// The SIM codes: from files named on the command line or from the environment, never from
// the command line itself, where the process list shows them.
#ifndef ATSMS_CLI_SECRETS_H
#define ATSMS_CLI_SECRETS_H

#include <optional>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace atsms::cli {

struct Secrets {
    std::optional<std::string> pin;
    std::optional<std::string> puk;
    std::optional<std::string> pin2;
    std::optional<std::string> puk2;
    std::optional<std::string> newPin;

    // Every code that is known, for masking.
    std::vector<std::string> All() const;
};

// A file wins over its environment variable (ATSMS_PIN, ATSMS_PUK, ATSMS_PIN2, ATSMS_PUK2,
// ATSMS_NEW_PIN). A file holds the code on its first line; surrounding white space is
// dropped. False with a message in error when a file cannot be read or holds no code.
bool LoadSecrets(const SecretFiles& files, const EnvironmentLookup& environment, Secrets& out,
                 std::string& error);

// The code in a file, as LoadSecrets reads it.
bool ReadSecretFile(const std::string& path, std::string& out, std::string& error);

}  // namespace atsms::cli

#endif
