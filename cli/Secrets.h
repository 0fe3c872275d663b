// The SIM codes: from files named on the command line or from the environment, never from
// the command line itself, where the process list shows them.
#ifndef ATSMS_CLI_SECRETS_H
#define ATSMS_CLI_SECRETS_H

#include <cstddef>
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

// A secret file is read up to this many bytes; a larger one is refused.
constexpr std::size_t kMaxSecretFileBytes = 256;

// A file wins over its environment variable (ATSMS_PIN, ATSMS_PUK, ATSMS_PIN2, ATSMS_PUK2,
// ATSMS_NEW_PIN). A file holds the code on its first line; surrounding white space is
// dropped. Each code must have its form (PIN, PIN2 and the new PIN 4 to 8 digits, PUK and
// PUK2 8 digits), since a wrong code sent to the SIM costs one of its few tries. False with
// a message in error when a file cannot be read or a code is missing or malformed; a file
// that other users may read adds a warning.
bool LoadSecrets(const SecretFiles& files, const EnvironmentLookup& environment, Secrets& out,
                 std::string& error, std::vector<std::string>& warnings);

// The code in a file, as LoadSecrets reads it: at most kMaxSecretFileBytes, no byte-order
// mark, no NUL, no blank inside the code.
bool ReadSecretFile(const std::string& path, std::string& out, std::string& error);

// Whether code has the form of a SIM code: only digits, from minDigits to maxDigits of them.
bool HasCodeForm(const std::string& code, std::size_t minDigits, std::size_t maxDigits);

}  // namespace atsms::cli

#endif
