// Hides SIM codes in a byte stream of the AT dialogue before it is shown.
#ifndef ATSMS_CLI_SECRET_MASKER_H
#define ATSMS_CLI_SECRET_MASKER_H

#include <string>
#include <string_view>
#include <vector>

namespace atsms::cli {

// One masker per direction of the dialogue. Whatever follows "AT+CPIN=" or "AT+CPIN2="
// (in any case) up to the end of the line is replaced by "****", also when the command
// arrives in pieces, as an echo often does. Known secrets that stand alone elsewhere (not
// inside a longer run of letters and digits, such as a PDU) are masked as well.
class SecretMasker {
public:
    explicit SecretMasker(std::vector<std::string> secrets = {});
    // The masked form of the next piece of the stream.
    std::string Feed(std::string_view piece);

private:
    std::string MaskKnownSecrets(std::string text) const;

    std::vector<std::string> m_secrets;
    std::size_t m_matched = 0;  // characters of "AT+CPIN" seen so far
    bool m_afterPin2 = false;   // "AT+CPIN2" seen, "=" expected
    bool m_masking = false;     // inside a code, up to the end of the line
    bool m_maskShown = false;
};

}  // namespace atsms::cli

#endif
