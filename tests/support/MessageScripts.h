// Scripted dialogues and sample PDUs for the tests of sending and receiving messages.
#ifndef ATSMS_TESTS_MESSAGE_SCRIPTS_H
#define ATSMS_TESTS_MESSAGE_SCRIPTS_H

#include <string>
#include <vector>

#include "support/FakeModem.h"

namespace atsms::test {

// One command and the modem's answer to it, echo on; an empty answer means that only the
// echo comes back.
struct Exchange {
    std::string command;
    std::string answer;
};
using Dialogue = std::vector<Exchange>;

inline Dialogue operator+(Dialogue a, const Dialogue& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline void Script(FakeModem& fake, const Dialogue& dialogue) {
    for (const Exchange& e : dialogue) {
        fake.Echo(e.command, e.answer);
    }
}

inline std::vector<std::string> Commands(const Dialogue& dialogue) {
    std::vector<std::string> out;
    for (const Exchange& e : dialogue) {
        out.push_back(e.command);
    }
    return out;
}

inline const std::string kServiceCentre = "+491710760000";

// The preparation on a SIM that needs no PIN, on a network without a centre of its own, so
// that the caller's service centre kServiceCentre is written.
inline Dialogue Preparation() {
    return {
        {"ATZ\r", "OK\r\n"},
        {"ATE1\r", "OK\r\n"},
        {"AT+CMEE=1\r", "OK\r\n"},
        {"AT+CPIN?\r", "+CPIN: READY\r\n\r\nOK\r\n"},
        {"AT+CMGF=0\r", "OK\r\n"},
        {"AT+CSCA?\r", "+CSCA: \"" + kServiceCentre + "\",145\r\n\r\nOK\r\n"},
        {"AT+COPS=0,2\r", "OK\r\n"},
        {"AT+COPS?\r", "+COPS: 0,2,\"26201\"\r\n\r\nOK\r\n"},
        {"AT+CSCA=" + kServiceCentre + "\r", "OK\r\n"},
    };
}

// The preparation with the opt-ins of programs that have no centre of their own: the GSM
// character set after PDU mode, and no service-centre step (nothing of AT+CSCA or AT+COPS).
inline Dialogue WithCharacterSet(Dialogue preparation, bool keepCentre) {
    Dialogue out;
    for (Exchange& e : preparation) {
        const bool centreStep =
            e.command.compare(0, 7, "AT+CSCA") == 0 || e.command.compare(0, 7, "AT+COPS") == 0;
        if (!(keepCentre && centreStep)) {
            out.push_back(e);
        }
        if (e.command == "AT+CMGF=0\r") {
            out.push_back({"AT+CSCS=\"GSM\"\r", "OK\r\n"});
        }
    }
    return out;
}

// PDUs as the modem stores them: service-centre part, then the TPDU, whose octet count the
// "+CMGR:" and "+CMGL:" headers carry.
struct StoredPdu {
    std::string hex;
    int tpduOctets;
};

// From +4912345678, "hello", received 2025-08-13 12:45:03.
inline const StoredPdu kDeliver{"00040A91942143658700005280312154308005E8329BFD06", 23};
// The same with the service centre +123456789 in front.
inline const StoredPdu kDeliverWithCentre{
    "069121436587F9040A91942143658700005280312154308005E8329BFD06", 23};
// Status report on reference 42 to +4912345678: delivered 2025-08-13 12:46:04, status 70.
inline const StoredPdu kStatusReport{"00062A0A919421436587528031215430805280312164408046", 24};
// A stored outgoing message, reference 5, to 0123456789, "Test".
inline const StoredPdu kSubmit{"0011050A8110325476980000AA04D4F29C0E", 17};

// The answer to "AT+CMGR=n\r" for a stored message, with status and an empty alpha field.
inline std::string ReadAnswer(const StoredPdu& pdu, int status = 1) {
    return "+CMGR: " + std::to_string(status) + ",," + std::to_string(pdu.tpduOctets) + "\r\n" +
           pdu.hex + "\r\n\r\nOK\r\n";
}

// One entry of a listing, then the final result closes the listing.
struct Listed {
    int index;
    StoredPdu pdu;
};
inline std::string ListingAnswer(const std::vector<Listed>& entries) {
    std::string out;
    for (const Listed& e : entries) {
        out += "+CMGL: " + std::to_string(e.index) + ",1,," + std::to_string(e.pdu.tpduOctets) +
               "\r\n" + e.pdu.hex + "\r\n";
    }
    return out + "\r\nOK\r\n";
}

}  // namespace atsms::test

#endif
