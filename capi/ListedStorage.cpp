#include "capi/ListedStorage.h"

namespace atsms::capi {

std::string ReadStorageOfAnswer(const std::string& answer) {
    const std::size_t at = answer.find("+CPMS:");
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t open = answer.find_first_not_of(' ', at + 6);
    if (open == std::string::npos || answer[open] != '"') {
        return std::string();
    }
    const std::size_t close = answer.find('"', open + 1);
    if (close == std::string::npos) {
        return std::string();
    }
    const std::string name = answer.substr(open + 1, close - open - 1);
    if (name.empty() || name.size() > 8) {
        return std::string();
    }
    for (const char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9')) {
            return std::string();
        }
    }
    return name;
}

std::string AskReadStorage(CGSMModem& modem) {
    // The answer's kind varies with the modem's words; its "+CPMS:" line is what counts.
    if (!modem.DoATCommand("AT+CPMS?\r") || modem.DoReadModemAnswer() == ANSWER_NONE) {
        return std::string();
    }
    return ReadStorageOfAnswer(modem.GetModemReadBuffer());
}

}  // namespace atsms::capi
