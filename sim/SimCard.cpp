#include "sim/SimCard.h"

#include <cctype>

namespace atsms::sim {

namespace {

constexpr int kCmeNotAllowed = 3;
constexpr int kCmeSimPinRequired = 11;
constexpr int kCmeSimPukRequired = 12;
constexpr int kCmeSimFailure = 13;
constexpr int kCmeWrongPassword = 16;
constexpr int kCmeSimPin2Required = 17;
constexpr int kCmeSimPuk2Required = 18;
constexpr int kCmeIncorrectParameters = 50;

}  // namespace

const char* SimStateName(SimState state) {
    switch (state) {
        case SimState::Ready:
            return "READY";
        case SimState::SimPin:
            return "SIM PIN";
        case SimState::SimPuk:
            return "SIM PUK";
        case SimState::SimPin2:
            return "SIM PIN2";
        case SimState::SimPuk2:
            return "SIM PUK2";
        case SimState::Blocked:
            return "BLOCKED";
    }
    return "READY";
}

std::optional<SimState> ParseSimState(const std::string& name) {
    std::string key;
    for (char c : name) {
        key += (c == '_' || c == '-')
                   ? ' '
                   : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (SimState s : {SimState::Ready, SimState::SimPin, SimState::SimPuk, SimState::SimPin2,
                       SimState::SimPuk2, SimState::Blocked}) {
        if (key == SimStateName(s)) {
            return s;
        }
    }
    return std::nullopt;
}

SimCard::SimCard(const SimCodes& codes, SimState initial)
    : m_codes(codes),
      m_state(initial),
      m_bPinLock(initial == SimState::SimPin || initial == SimState::SimPuk ||
                 initial == SimState::Blocked) {
    if (initial == SimState::SimPuk) {
        m_nPinTries = 0;
    }
    if (initial == SimState::SimPuk2) {
        m_nPin2Tries = 0;
    }
}

int SimCard::EnterCpin(const std::string& code, const std::optional<std::string>& newPin) {
    switch (m_state) {
        case SimState::SimPin:
            return CheckPin(code, m_codes.pin, m_nPinTries, SimState::SimPuk);
        case SimState::SimPuk:
            return CheckPuk(code, newPin, m_codes.puk, m_codes.pin, m_nPinTries, m_nPukTries);
        case SimState::SimPin2:
        case SimState::SimPuk2:
        case SimState::Blocked:
            return EnterCpin2(code, newPin);  // the same as AT+CPIN2 in these states
        case SimState::Ready:
            break;
    }
    return kCmeNotAllowed;
}

int SimCard::EnterCpin2(const std::string& code, const std::optional<std::string>& newPin) {
    switch (m_state) {
        case SimState::Ready:
        case SimState::SimPin2:
            return CheckPin(code, m_codes.pin2, m_nPin2Tries, SimState::SimPuk2);
        case SimState::SimPuk2:
            return CheckPuk(code, newPin, m_codes.puk2, m_codes.pin2, m_nPin2Tries, m_nPuk2Tries);
        case SimState::Blocked:
            return kCmeSimFailure;
        case SimState::SimPin:
        case SimState::SimPuk:
            break;
    }
    return CmeErrorWhileLocked();
}

int SimCard::CmeErrorWhileLocked() const {
    switch (m_state) {
        case SimState::Ready:
            return 0;
        case SimState::SimPin:
            return kCmeSimPinRequired;
        case SimState::SimPuk:
            return kCmeSimPukRequired;
        case SimState::SimPin2:
            return kCmeSimPin2Required;
        case SimState::SimPuk2:
            return kCmeSimPuk2Required;
        case SimState::Blocked:
            return kCmeSimFailure;
    }
    return 0;
}

// A PIN (or PIN2) try; too many wrong ones leave the card waiting for the PUK.
int SimCard::CheckPin(const std::string& code, const std::string& pin, int& tries,
                      SimState whenUsedUp) {
    if (code == pin) {
        tries = kPinTries;
        m_state = SimState::Ready;
        return 0;
    }
    if (--tries <= 0) {
        tries = 0;
        m_state = whenUsedUp;
    }
    return kCmeWrongPassword;
}

// A PUK (or PUK2) try with the new PIN it sets; too many wrong ones block the card.
int SimCard::CheckPuk(const std::string& code, const std::optional<std::string>& newPin,
                      const std::string& puk, std::string& pin, int& pinTries, int& pukTries) {
    if (!newPin || newPin->empty()) {
        return kCmeIncorrectParameters;
    }
    if (code == puk) {
        pin = *newPin;
        pinTries = kPinTries;
        pukTries = kPukTries;
        m_state = SimState::Ready;
        return 0;
    }
    if (--pukTries <= 0) {
        pukTries = 0;
        m_state = SimState::Blocked;
    }
    return kCmeWrongPassword;
}

void SimCard::PowerOn() {
    if (m_state == SimState::SimPin2 || (m_state == SimState::Ready && !m_bPinLock)) {
        m_state = SimState::Ready;
    } else if (m_state == SimState::Ready) {
        m_state = SimState::SimPin;
    }
}

}  // namespace atsms::sim
