// info: manufacturer, model, network operator, the equipment's identity and service centre,
// SIM state, storages, signal and registration.
#include "cli/Commands.h"
#include "cli/ModemIdentity.h"
#include "cli/ModemStatus.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "cli/Utf8.h"
#include "text/Trim.h"

namespace atsms::cli {

std::optional<std::string> OperatorFromAnswer(const std::string& answer) {
    const std::size_t at = answer.find("+COPS:");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::size_t end = answer.find_first_of("\r\n", at);
    if (end == std::string::npos) {
        end = answer.size();
    }
    const std::string line = answer.substr(at + 6, end - at - 6);
    // mode, format, operator[, access technology]
    const std::size_t first = line.find(',');
    const std::size_t second = first == std::string::npos ? first : line.find(',', first + 1);
    if (second == std::string::npos) {
        return std::nullopt;
    }
    std::string field = line.substr(second + 1);
    if (!field.empty() && field[0] == '"') {
        const std::size_t close = field.find('"', 1);
        field = field.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        field = field.substr(0, field.find(','));
    }
    if (field.empty()) {
        return std::nullopt;
    }
    return field;
}

int RunInfo(const Invocation& invocation, const Secrets& secrets, Output& output) {
    ModemSession session(invocation, secrets, output);
    if (!session.Connect()) {
        return 1;
    }
    CGSMModem& modem = session.Modem();
    std::string manufacturer;
    std::string model;
    JsonValue network = nullptr;
    JsonFields status;
    JsonFields identity;
    bool failed = false;
    {
        Progress progress(session.ShowProgress(), "asking the modem");
        // An empty text is a failure only when the error cell says so; a modem may simply
        // have nothing to tell.
        std::uint32_t before = modem.GetLastError();
        manufacturer = modem.GetModemManufacturer();
        failed = manufacturer.empty() && modem.GetLastError() != before;
        if (!failed) {
            before = modem.GetLastError();
            model = modem.GetModemModel();
            failed = model.empty() && modem.GetLastError() != before;
        }
        // Without a SIM or a network the operator is unknown; that is no failure of info.
        if (!failed && modem.DoATCommand("AT+COPS?\r")) {
            const _ModemAnswerEnum answer = modem.DoReadModemAnswer();
            if (answer != ANSWER_NONE) {
                if (const auto name = OperatorFromAnswer(modem.GetModemReadBuffer())) {
                    network = Windows1252ToUtf8(*name);
                }
            }
        }
        if (!failed) {
            identity = ModemIdentityFields(modem);
            status = ModemStatusFields(modem);
        }
    }
    if (failed) {
        return session.Fail();
    }
    JsonFields fields = {
        {"manufacturer", Windows1252ToUtf8(Trim(manufacturer, kBlanksAndLineEnds))},
        {"model", Windows1252ToUtf8(Trim(model, kBlanksAndLineEnds))},
        {"operator", network},
    };
    fields.insert(fields.end(), identity.begin(), identity.end());
    fields.insert(fields.end(), status.begin(), status.end());
    output.Record(fields);
    return 0;
}

}  // namespace atsms::cli
