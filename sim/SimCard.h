// The SIM's code states: which code it waits for, how many wrong tries are left, and what
// AT+CPIN and AT+CPIN2 do to it.
#ifndef ATSMS_SIM_SIM_CARD_H
#define ATSMS_SIM_SIM_CARD_H

#include <optional>
#include <string>

namespace atsms::sim {

enum class SimState { Ready, SimPin, SimPuk, SimPin2, SimPuk2, Blocked };

// "READY", "SIM PIN", "SIM PUK", "SIM PIN2", "SIM PUK2" as AT+CPIN? names them.
const char* SimStateName(SimState state);
// Accepts those names (any case, "_" or "-" for the blank) and "BLOCKED".
std::optional<SimState> ParseSimState(const std::string& name);

struct SimCodes {
    std::string pin = "1234";
    std::string puk = "12345678";
    std::string pin2 = "5678";
    std::string puk2 = "87654321";
};

class SimCard {
public:
    static constexpr int kPinTries = 3;
    static constexpr int kPukTries = 10;

    SimCard(const SimCodes& codes, SimState initial);

    SimState State() const { return m_state; }
    const SimCodes& Codes() const { return m_codes; }
    int PinTriesLeft() const { return m_nPinTries; }
    int PukTriesLeft() const { return m_nPukTries; }

    // AT+CPIN=code[,newpin] and AT+CPIN2=code[,newpin]: 0 when accepted, else the
    // "+CME ERROR:" number (3 not allowed now, 16 wrong code, 13 blocked, 50 no new PIN).
    int EnterCpin(const std::string& code, const std::optional<std::string>& newPin);
    int EnterCpin2(const std::string& code, const std::optional<std::string>& newPin);

    // The "+CME ERROR:" number a command that needs the SIM gets now, 0 when ready.
    int CmeErrorWhileLocked() const;

    // The card powered up again: a PIN lock asks for the PIN again, a PIN2 is forgotten;
    // codes waiting for their PUK, and a blocked card, stay so.
    void PowerOn();

private:
    // The same checks serve PIN/PUK and PIN2/PUK2: the caller names the codes and counters.
    int CheckPin(const std::string& code, const std::string& pin, int& tries, SimState whenUsedUp);
    int CheckPuk(const std::string& code, const std::optional<std::string>& newPin,
                 const std::string& puk, std::string& pin, int& pinTries, int& pukTries);

    SimCodes m_codes;
    SimState m_state;
    bool m_bPinLock;  // the card asks for its PIN at power-on
    int m_nPinTries = kPinTries;
    int m_nPukTries = kPukTries;
    int m_nPin2Tries = kPinTries;
    int m_nPuk2Tries = kPukTries;
};

}  // namespace atsms::sim

#endif
