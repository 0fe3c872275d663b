// unlock: asks the SIM which code it wants and enters that code from a file or the
// environment.
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/Session.h"

namespace atsms::cli {

namespace {

struct Request {
    const char* state;  // as the SIM reports it
    const char* code;   // what unlock enters, "" for none
    // Where the code comes from, the error when it was not given, and how it is entered.
    const std::optional<std::string> Secrets::*secret = nullptr;
    std::uint32_t missing = 0;
    bool (CGSMModem::*enter)(const char*) = nullptr;
};

Request RequestOf(_ModemAnswerEnum answer) {
    switch (answer) {
        case ANSWER_CPIN_READY:
            return {"READY", ""};
        case ANSWER_CPIN_SIM_PIN:
            return {"SIM PIN", "PIN", &Secrets::pin, ERR_PIN_EMPTY, &CGSMModem::DoEnterPIN};
        case ANSWER_CPIN_SIM_PUK:
            return {"SIM PUK", "PUK", &Secrets::puk, ERR_ENTER_PUK, &CGSMModem::DoEnterPUK};
        case ANSWER_CPIN_SIM_PIN2:
            return {"SIM PIN2", "PIN2", &Secrets::pin2, ERR_ENTER_PIN2, &CGSMModem::DoEnterPIN2};
        case ANSWER_CPIN_SIM_PUK2:
            return {"SIM PUK2", "PUK2", &Secrets::puk2, ERR_ENTER_PUK2, &CGSMModem::DoEnterPUK2};
        case ANSWER_CPIN_PH_SIM_PIN:
            return {"PH-SIM PIN", nullptr};
        case ANSWER_CPIN_PH_NET_PIN:
            return {"PH-NET PIN", nullptr};
        default:
            return {nullptr, nullptr};
    }
}

}  // namespace

int RunUnlock(const Invocation& invocation, const Secrets& secrets, Output& output) {
    if ((secrets.puk || secrets.puk2) && !secrets.newPin) {
        return output.UsageError(
            "a PUK or PUK2 sets a new PIN: give it in ATSMS_NEW_PIN or --new-pin-file FILE");
    }
    ModemSession session(invocation, secrets, output);
    if (!session.Connect()) {
        return 1;
    }
    CGSMModem& modem = session.Modem();
    // Extended errors first, so that a wrong code is told as the SIM says it (+CME ERROR: 16)
    // rather than as a bare ERROR; a modem that does not know AT+CMEE is asked all the same.
    if (!modem.DoATCommand("AT+CMEE=1\r")) {
        return session.Fail();
    }
    modem.DoReadModemAnswer();
    if (!modem.DoATCommand("AT+CPIN?\r")) {
        return session.Fail();
    }
    const _ModemAnswerEnum answer = modem.DoReadModemAnswer();
    const Request request = RequestOf(answer);
    if (request.state == nullptr) {
        if (answer == ANSWER_NONE || answer == ANSWER_ERROR || answer == ANSWER_CME_ERROR ||
            answer == ANSWER_CMS_ERROR) {
            return session.Fail();
        }
        return output.ToolError("the SIM's answer to AT+CPIN? names no code that unlock knows");
    }
    if (request.code == nullptr) {
        return output.ToolError(std::string("the SIM asks for the ") + request.state +
                                " code, which unlock cannot enter");
    }
    const std::string code = request.code;
    bool ok = true;
    if (request.enter != nullptr) {
        const std::optional<std::string>& secret = secrets.*request.secret;
        if (!secret) {
            return session.Fail(request.missing);
        }
        Progress progress(session.ShowProgress(), "entering the " + code);
        ok = (modem.*request.enter)(secret->c_str());
    }
    if (!ok) {
        return session.Fail();
    }
    if (output.Json()) {
        output.Record({{"state", std::string(request.state)},
                       {"entered", code.empty() ? JsonValue(nullptr) : JsonValue(code)}});
    } else if (code.empty()) {
        output.Value("state", std::string("the SIM is ready; no code was needed"));
    } else if (code == "PUK" || code == "PUK2") {
        output.Value("state", "the SIM took the " + code + "; the new PIN is in force");
    } else {
        output.Value("state", "the SIM took the " + code);
    }
    return 0;
}

}  // namespace atsms::cli
