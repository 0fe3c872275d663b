#include "cli/Session.h"

#include "cli/LoggingDevice.h"
#include "cli/PortDiagnosis.h"
#include "cli/Progress.h"
#include "text/Escape.h"
#include "text/Trim.h"

namespace atsms::cli {

namespace {

std::shared_ptr<ISerialDevice> DeviceFor(const GlobalOptions& options, const Secrets& secrets) {
    return options.verbose ? MakeVerboseDevice(secrets.All()) : nullptr;
}

}  // namespace

std::string ServiceCentreFromAnswer(const std::string& answer) {
    const std::size_t at = answer.find("+CSCA:");
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t begin = answer.find_first_not_of(' ', at + 6);
    if (begin == std::string::npos) {
        return std::string();
    }
    const std::size_t end = answer.find_first_of("\r\n", begin);
    std::string value = answer.substr(begin, end == std::string::npos ? end : end - begin);
    while (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    // An empty address ("",129) is no address to keep.
    if (value.empty() || value.compare(0, 2, "\"\"") == 0) {
        return std::string();
    }
    return value;
}

std::string HintFor(std::uint32_t code, const GlobalOptions& options) {
    switch (code) {
        case ERR_COMPORT_NOT_AVAILABLE:
            return "cannot open " + PortDescription(options) +
                   ": check --port or ATSMS_PORT, and that you may use the device (on Linux, "
                   "membership in the dialout group)";
        case ERR_MODEM_NOT_AVAILABLE:
            return "no answer to AT on " + PortDescription(options) +
                   ": check that a modem is attached and switched on, and --baud; atsms ports "
                   "--probe finds the port that answers";
        case ERR_COMPORT_TIMEOUT:
            return "the modem did not answer in time; --timeout MS allows it longer";
        case ERR_PIN_EMPTY:
            return "the SIM asks for its PIN: set ATSMS_PIN or give --pin-file FILE";
        case ERR_ENTER_PUK:
            return "the SIM is blocked and asks for its PUK: run atsms unlock with ATSMS_PUK "
                   "(or --puk-file) and the new PIN in ATSMS_NEW_PIN (or --new-pin-file)";
        case ERR_ENTER_PIN2:
            return "the SIM asks for its PIN2: run atsms unlock with ATSMS_PIN2 (or --pin2-file)";
        case ERR_ENTER_PUK2:
            return "the SIM asks for its PUK2: run atsms unlock with ATSMS_PUK2 (or "
                   "--puk2-file) and the new PIN in ATSMS_NEW_PIN (or --new-pin-file)";
        case ERR_NONE_YET:
            return "the modem gave an answer that was not expected; --verbose shows the dialogue";
        case ERR_CME_BASE + 16:
        case ERR_PIN_REFUSED:
            return "a SIM code was wrong; after three wrong PINs the SIM asks for its PUK";
        default:
            return std::string();
    }
}

std::string AnswerAsSent(const std::string& answer) {
    std::string lines;
    std::size_t begin = 0;
    while (begin < answer.size()) {
        std::size_t end = answer.find_first_of("\r\n", begin);
        if (end == std::string::npos) {
            end = answer.size();
        }
        const std::string_view line =
            TrimWhiteSpace(std::string_view(answer).substr(begin, end - begin));
        if (!line.empty()) {
            lines += (lines.empty() ? "" : " | ") + EscapeForLog(line, HighBytes::kAsWindows1252);
        }
        begin = end + 1;
    }
    return lines;
}

ModemSession::ModemSession(const Invocation& invocation, const Secrets& secrets, Output& output)
    : m_invocation(invocation),
      m_output(output),
      m_modem(DeviceFor(invocation.global, secrets), nullptr) {
    const GlobalOptions& g = invocation.global;
    m_modem.SetPacing(g.pacing);
    if (g.timeoutMs) {
        m_modem.SetReadTimeout(*g.timeoutMs);
    }
    if (secrets.pin) {
        m_modem.SetPIN(secrets.pin->c_str());
    }
    if (secrets.newPin) {
        m_modem.SetNewPIN(secrets.newPin->c_str());
    }
    // Without --smsc the modem's own centre is kept as it is, whatever form it is reported
    // in; the GSM character set makes the centre and the texts of answers readable.
    m_modem.SetPrepareCharacterSet(true);
    if (g.smsc) {
        m_modem.SetServiceCenterAddress(g.smsc->c_str());
    } else {
        m_modem.SetKeepModemServiceCenter(true);
    }
}

ModemSession::~ModemSession() {
    if (m_connected) {
        m_modem.Disconnect();
    }
}

bool ModemSession::ShowProgress() const {
    return ProgressWanted(m_invocation.global.json, m_invocation.global.verbose);
}

bool ModemSession::Connect() {
    const GlobalOptions& g = m_invocation.global;
    bool ok;
    {
        Progress progress(ShowProgress(), "connecting to " + g.port);
        ok = m_modem.Connect(g.port.c_str(), g.baudRate, g.dataBits, g.stopBits, g.parity);
    }
    // A modem that stays silent leaves the port open; it is closed all the same.
    m_connected = true;
    m_opened = ok || m_modem.GetLastError() != ERR_COMPORT_NOT_AVAILABLE;
    if (!ok) {
        Fail();
    }
    return ok;
}

bool ModemSession::ConnectPrepared() {
    if (!Connect()) {
        return false;
    }
    if (!m_modem.DoPrepareModem()) {
        Fail();
        return false;
    }
    return true;
}

void ModemSession::Disconnect() {
    if (m_connected) {
        m_modem.Disconnect();
        m_connected = false;
    }
}

int ModemSession::Fail() {
    return Fail(m_modem.GetLastError());
}

int ModemSession::Fail(std::uint32_t code) {
    // An error answer goes with the --json result as the modem sent it.
    JsonFields extra;
    if (code == ERR_MODEM_ANSWER_ERROR) {
        const std::string answer = AnswerAsSent(m_modem.GetModemReadBuffer());
        if (!answer.empty()) {
            extra.emplace_back("answer", answer);
        }
    }
    return m_output.LibraryError(code, Hint(code), extra);
}

std::string ModemSession::Hint(std::uint32_t code) {
    const GlobalOptions& g = m_invocation.global;
    if (!m_opened && code == ERR_COMPORT_NOT_AVAILABLE) {
        const std::string why = WhyPortFailed(g);
        return why.empty() ? HintFor(code, g) : why;
    }
    const bool lineFailed = code == ERR_COMPORT_NOT_AVAILABLE || code == ERR_COMPORT_WRITE ||
                            code == ERR_COMPORT_READ || code == ERR_COMPORT_TIMEOUT;
    if (m_opened && lineFailed) {
        const bool gone = DeviceIsGone(g);
        if (gone || code == ERR_COMPORT_NOT_AVAILABLE) {
            return "the connection to the modem on " + PortDescription(g) +
                   " was lost: the device hung up" +
                   (gone ? " and is gone (unplugged, or its other end closed)" : "");
        }
    }
    if (code == ERR_MODEM_ANSWER_ERROR) {
        const std::string answer = AnswerAsSent(m_modem.GetModemReadBuffer());
        if (!answer.empty()) {
            return "the modem answered: " + answer;
        }
    }
    return HintFor(code, g);
}

}  // namespace atsms::cli
