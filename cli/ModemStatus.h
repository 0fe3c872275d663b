// What info shows of the modem's state beside its identity: the SIM state, the storages with
// their used and total slots, signal quality and registration; read with plain AT commands,
// so that a SIM waiting for its PIN is shown as it is and nothing is prepared.
#ifndef ATSMS_CLI_MODEM_STATUS_H
#define ATSMS_CLI_MODEM_STATUS_H

#include <atsms/GSMModem.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/Json.h"

namespace atsms::cli {

// The answer to one plain command, or "" when the modem refused it or did not answer.
std::string AskModem(CGSMModem& modem, const std::string& command);

// "READY", "SIM PIN", ... of a "+CPIN:" answer; empty when there is none.
std::string SimStateOf(const std::string& answer);
// The storage names of the first list (mem1) of an AT+CPMS=? answer, each once.
std::vector<std::string> StorageNamesOf(const std::string& answer);
// The used and total slots of the first storage of an AT+CPMS answer, with or without names
// ('+CPMS: "SM",3,20,...' or '+CPMS: 3,20,...').
bool StorageSlotsOf(const std::string& answer, int& used, int& total);
// {"rssi":N,"dbm":D,"ber":B} of a "+CSQ:" answer; dbm null for 99 (unknown).
std::optional<JsonFields> SignalOf(const std::string& answer);
// "home", "roaming", "searching", "denied", "not registered" or "unknown" of a "+CREG:" answer.
std::optional<std::string> RegistrationOf(const std::string& answer);

// sim_state, storages ([{"storage":..,"used":..,"total":..}]), signal and registration, each
// null when the modem does not tell.
JsonFields ModemStatusFields(CGSMModem& modem);

}  // namespace atsms::cli

#endif
