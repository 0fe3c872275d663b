#include "cli/SecretMasker.h"

#include <algorithm>
#include <cctype>

namespace atsms::cli {

namespace {

constexpr std::string_view kMarker = "AT+CPIN";
constexpr std::string_view kMask = "****";

bool EndsCode(char c) {
    return c == '\r' || c == '\n' || c == '\x1A';
}

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

SecretMasker::SecretMasker(std::vector<std::string> secrets) : m_secrets(std::move(secrets)) {
    m_secrets.erase(std::remove(m_secrets.begin(), m_secrets.end(), std::string()),
                    m_secrets.end());
    // Longer secrets first, so that a PUK is not half masked by a PIN it contains.
    std::sort(m_secrets.begin(), m_secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string SecretMasker::Feed(std::string_view piece) {
    std::string out;
    out.reserve(piece.size());
    for (const char c : piece) {
        if (m_masking) {
            if (!EndsCode(c)) {
                if (!m_maskShown) {
                    out += kMask;
                    m_maskShown = true;
                }
                continue;
            }
            m_masking = false;
        }
        out += c;
        const char u = Upper(c);
        if (m_afterPin2) {
            m_afterPin2 = false;
            if (u == '=') {
                m_masking = true;
                m_maskShown = false;
                continue;
            }
        }
        if (m_matched == kMarker.size()) {
            m_matched = 0;
            if (u == '=') {
                m_masking = true;
                m_maskShown = false;
                continue;
            }
            if (u == '2') {
                m_afterPin2 = true;
                continue;
            }
        }
        if (u == kMarker[m_matched]) {
            ++m_matched;
        } else {
            m_matched = u == kMarker[0] ? 1 : 0;
        }
    }
    return MaskKnownSecrets(std::move(out));
}

std::string SecretMasker::MaskKnownSecrets(std::string text) const {
    for (const std::string& secret : m_secrets) {
        std::size_t at = 0;
        while ((at = text.find(secret, at)) != std::string::npos) {
            const std::size_t end = at + secret.size();
            const bool alone = (at == 0 || !IsWordCharacter(text[at - 1])) &&
                               (end == text.size() || !IsWordCharacter(text[end]));
            if (alone) {
                text.replace(at, secret.size(), kMask);
                at += kMask.size();
            } else {
                at = end;
            }
        }
    }
    return text;
}

}  // namespace atsms::cli
