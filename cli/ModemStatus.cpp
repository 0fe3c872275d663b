#include "cli/ModemStatus.h"

#include "modem/StorageOffer.h"
#include "text/Decimal.h"
#include "text/Trim.h"

namespace atsms::cli {

namespace {

// The information line that begins with marker, without it; nullopt when there is none.
std::optional<std::string> LineOf(const std::string& answer, const char* marker) {
    const std::size_t at = answer.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t start = at + std::char_traits<char>::length(marker);
    const std::size_t end = answer.find_first_of("\r\n", start);
    return std::string(TrimWhiteSpace(std::string_view(answer).substr(
        start, end == std::string::npos ? std::string::npos : end - start)));
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma = line.find(','); comma != std::string::npos;
         comma = line.find(',', start)) {
        fields.emplace_back(TrimWhiteSpace(std::string_view(line).substr(start, comma - start)));
        start = comma + 1;
    }
    fields.emplace_back(TrimWhiteSpace(std::string_view(line).substr(start)));
    return fields;
}

bool Number(const std::string& text, int& value) {
    return ParseBoundedDecimal(text, 0, 65535, DecimalSign::kNone, value);
}

}  // namespace

std::string AskModem(CGSMModem& modem, const std::string& command) {
    if (!modem.DoATCommand(command.c_str())) {
        return std::string();
    }
    const _ModemAnswerEnum answer = modem.DoReadModemAnswer();
    if (answer == ANSWER_NONE || answer == ANSWER_ERROR || answer == ANSWER_CME_ERROR ||
        answer == ANSWER_CMS_ERROR) {
        return std::string();
    }
    return modem.GetModemReadBuffer();
}

std::string SimStateOf(const std::string& answer) {
    return LineOf(answer, "+CPIN:").value_or(std::string());
}

std::vector<std::string> StorageNamesOf(const std::string& answer) {
    return OfferedStorages(answer);
}

bool StorageSlotsOf(const std::string& answer, int& used, int& total) {
    const std::optional<std::string> line = LineOf(answer, "+CPMS:");
    if (!line) {
        return false;
    }
    const std::vector<std::string> fields = Fields(*line);
    const std::size_t first = !fields.empty() && !fields[0].empty() && fields[0][0] == '"' ? 1 : 0;
    return fields.size() >= first + 2 && Number(fields[first], used) &&
           Number(fields[first + 1], total);
}

std::optional<JsonFields> SignalOf(const std::string& answer) {
    const std::optional<std::string> line = LineOf(answer, "+CSQ:");
    if (!line) {
        return std::nullopt;
    }
    const std::vector<std::string> fields = Fields(*line);
    int rssi = 0;
    int ber = 0;
    if (fields.size() < 2 || !Number(fields[0], rssi) || !Number(fields[1], ber)) {
        return std::nullopt;
    }
    // dbm is null for 99 (not known); set in place, since GCC 12 under -fsanitize=thread
    // takes a copied variant for uninitialised.
    JsonFields signal{{"rssi", static_cast<std::int64_t>(rssi)},
                      {"dbm", nullptr},
                      {"ber", static_cast<std::int64_t>(ber)}};
    if (rssi <= 31) {
        signal[1].second = static_cast<std::int64_t>(-113 + 2 * rssi);
    }
    return signal;
}

std::optional<std::string> RegistrationOf(const std::string& answer) {
    const std::optional<std::string> line = LineOf(answer, "+CREG:");
    if (!line) {
        return std::nullopt;
    }
    const std::vector<std::string> fields = Fields(*line);
    int state = -1;
    if (fields.size() < 2 || !Number(fields[1], state)) {
        return std::nullopt;
    }
    static const char* const kNames[] = {"not registered", "home",    "searching",
                                         "denied",         "unknown", "roaming"};
    return state <= 5 ? std::string(kNames[state]) : std::string("unknown");
}

JsonFields ModemStatusFields(CGSMModem& modem) {
    const std::string sim = SimStateOf(AskModem(modem, "AT+CPIN?\r"));
    JsonValue storages = nullptr;
    if (sim == "READY") {
        JsonList list;
        for (const std::string& name : StorageNamesOf(AskModem(modem, "AT+CPMS=?\r"))) {
            // Only names of letters and digits go into a command line.
            if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") !=
                std::string::npos) {
                continue;
            }
            int used = -1;
            int total = -1;
            if (StorageSlotsOf(AskModem(modem, "AT+CPMS=\"" + name + "\"\r"), used, total)) {
                list.emplace_back(JsonFields{{"storage", name},
                                             {"used", static_cast<std::int64_t>(used)},
                                             {"total", static_cast<std::int64_t>(total)}});
            }
        }
        storages = list;
    }
    const std::optional<JsonFields> signal = SignalOf(AskModem(modem, "AT+CSQ\r"));
    const std::optional<std::string> registration = RegistrationOf(AskModem(modem, "AT+CREG?\r"));
    return {
        {"sim_state", sim.empty() ? JsonValue(nullptr) : JsonValue(sim)},
        {"storages", storages},
        {"signal", signal ? JsonValue(*signal) : JsonValue(nullptr)},
        {"registration", registration ? JsonValue(*registration) : JsonValue(nullptr)},
    };
}

}  // namespace atsms::cli
