// How the AT interpreter frames what it sends: information lines, final results in verbose
// or numeric form, "+CME ERROR:" by AT+CMEE, unsolicited lines.
#include "sim/AtInterpreter.h"

#include "sim/AtResultCodes.h"

namespace atsms::sim {

using namespace at;

char AtInterpreter::Cr() const {
    auto it = m_profile.sregs.find(SREG_CARRIAGE_RETURN);
    return static_cast<char>(it == m_profile.sregs.end() ? 13 : it->second);
}

char AtInterpreter::Lf() const {
    auto it = m_profile.sregs.find(SREG_LINE_FEED);
    return static_cast<char>(it == m_profile.sregs.end() ? 10 : it->second);
}

std::string AtInterpreter::FrameInfo(const std::vector<std::string>& lines) const {
    if (lines.empty()) {
        return "";
    }
    std::string crlf{Cr(), Lf()};
    std::string text = m_profile.verbose ? crlf : "";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        text += crlf;
    }
    return text;
}

std::string AtInterpreter::FrameFinal(const Reply& reply) const {
    if (m_profile.quiet) {
        return "";
    }
    std::string word;
    int numeric = 0;
    switch (reply.final) {
        case Final::Ok:
            word = "OK";
            numeric = 0;
            break;
        case Final::NoCarrier:
            word = "NO CARRIER";
            numeric = 3;
            break;
        case Final::Error:
        case Final::Prompt:
            word = "ERROR";
            numeric = 4;
            break;
        case Final::Cme:
            if (m_profile.cmee == 0) {
                word = "ERROR";
                numeric = 4;
            } else {
                word = "+CME ERROR: " +
                       (m_profile.cmee == 2 ? CmeText(reply.code) : std::to_string(reply.code));
                numeric = -1;
            }
            break;
        case Final::Cms:
            word = "+CMS ERROR: " + std::to_string(reply.code);
            numeric = -1;
            break;
    }
    if (m_profile.verbose) {
        return std::string{Cr(), Lf()} + word + std::string{Cr(), Lf()};
    }
    return (numeric >= 0 ? std::to_string(numeric) : word) + std::string{Cr()};
}

std::string AtInterpreter::CmeText(int code) const {
    static const std::map<int, const char*> kTexts = {
        {kCmeNotAllowed, "operation not allowed"},
        {kCmeNotSupported, "operation not supported"},
        {kCmeSimNotInserted, "SIM not inserted"},
        {kCmeSimPinRequired, "SIM PIN required"},
        {kCmeSimPukRequired, "SIM PUK required"},
        {kCmeSimFailure, "SIM failure"},
        {kCmeIncorrectPassword, "incorrect password"},
        {kCmeSimPin2Required, "SIM PIN2 required"},
        {kCmeSimPuk2Required, "SIM PUK2 required"},
        {kCmeInvalidIndex, "invalid index"},
        {kCmeNoNetwork, "no network service"},
        {kCmeIncorrectParameters, "Incorrect parameters"},
        {kCmeUnknown, "unknown"}};
    auto it = kTexts.find(code);
    return it == kTexts.end() ? std::to_string(code) : it->second;
}

std::string AtInterpreter::Unsolicited(const std::string& line) const {
    if (!m_profile.verbose) {
        if (line == "RING") {
            return std::string("2") + Cr();
        }
        return line + std::string{Cr(), Lf()};
    }
    return std::string{Cr(), Lf()} + line + std::string{Cr(), Lf()};
}

}  // namespace atsms::sim
