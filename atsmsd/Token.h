// The API token: read from its file, and compared with what a request offers in a time that
// does not depend on where the two differ.
#ifndef ATSMS_SMSD_TOKEN_H
#define ATSMS_SMSD_TOKEN_H

#include <cstddef>
#include <string>
#include <string_view>

namespace atsms::smsd {

// A token or PIN file is read up to this many bytes.
constexpr std::size_t kMaxSecretFileBytes = 4096;

// The file's first line without its line end ("\n" or "\r\n"). False with a message when
// the file cannot be read, is larger than kMaxSecretFileBytes or its first line is empty, only
// blanks or holds a NUL byte.
bool ReadFirstLine(const std::string& path, std::string& line, std::string& error);

// Whether every user of the machine may read or write the file (its "other" permission bits);
// false when it cannot be looked at.
bool IsOpenToEveryone(const std::string& path);

// What names a secret file's present content without holding it: its path, size and time of
// change ("" for no file); it changes when the file is written again.
std::string SecretFileFingerprint(const std::string& path);

// Whether a and b are equal, looking at every byte of the longer whatever they hold.
bool EqualInConstantTime(std::string_view a, std::string_view b);

// Whether an Authorization header is "Bearer " followed by the token.
bool IsBearerToken(std::string_view header, std::string_view token);

}  // namespace atsms::smsd

#endif
