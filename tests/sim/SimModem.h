// A simulated modem for the AT interpreter's tests: the interpreter over a small storage and
// a fake clock, with helpers to talk to it and to decode what it stored, and the dialogue
// table that runs scripted exchanges on a fresh modem.
#ifndef ATSMS_TESTS_SIM_SIM_MODEM_H
#define ATSMS_TESTS_SIM_SIM_MODEM_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "pdu/SMSPDU.h"
#include "sim/AtInterpreter.h"

namespace atsms::sim::test {

// "hello" to +491710000001 (the default own number), with and without a status report.
inline const char kToSelfWithReport[] = "0031000C919471010000100000FF05E8329BFD06";
inline const char kToSelf[] = "0011000C919471010000100000FF05E8329BFD06";
// "hello" to +4912345678 with a status report.
inline const char kToOtherWithReport[] = "0031000A9194214365870000FF05E8329BFD06";

inline const char kOk[] = "\r\nOK\r\n";
inline const char kError[] = "\r\nERROR\r\n";

struct Modem {
    explicit Modem(ModemConfig config = {}, int capacity = 5, const Overrides* overrides = nullptr)
        : storage(capacity), at(config, storage, clock, overrides) {}

    std::string Say(const std::string& bytes) { return at.Receive(bytes); }
    // Sends one PDU the way the library does: command, then the PDU ended by Ctrl-Z.
    std::string Send(const std::string& pdu, int length) {
        std::string prompt = Say("AT+CMGS=" + std::to_string(length) + "\r");
        EXPECT_EQ(prompt, "\r\n> ");
        return Say(pdu + "\x1A");
    }
    CSMSPDU Decode(int index) const {
        CSMSPDU pdu;
        const StoredMessage* m = storage.Find(index);
        EXPECT_NE(m, nullptr) << "slot " << index;
        if (m != nullptr) {
            pdu.m_strPDU = m->pdu;
            pdu.Decode();
        }
        return pdu;
    }

    FakeClock clock;
    Storage storage;
    AtInterpreter at;
};

struct Step {
    std::string in;
    std::string out;
};
struct DialogueCase {
    const char* name;
    std::vector<Step> steps;  // run on a fresh modem with echo switched off first
};

inline void PrintTo(const DialogueCase& c, std::ostream* os) {
    *os << c.name;
}

// The name of a table-driven case, from its name field.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// Runs the steps of a case; each answer must be exactly the expected bytes.
inline void RunDialogue(const DialogueCase& c) {
    Modem modem;
    modem.Say("ATE0\r");
    for (const Step& step : c.steps) {
        EXPECT_EQ(modem.Say(step.in), step.out) << "after " << step.in;
    }
}

}  // namespace atsms::sim::test

#endif
