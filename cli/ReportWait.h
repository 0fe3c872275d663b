// send --wait-report: the status report of every part waited for by notification, and its
// delivery status shown.
#ifndef ATSMS_CLI_REPORT_WAIT_H
#define ATSMS_CLI_REPORT_WAIT_H

#include <vector>

#include "cli/Session.h"

namespace atsms::cli {

// Whether a TP-Status is final (the service centre stops trying) and whether it says
// delivered: 0 to 31 delivered, 32 to 63 still trying, from 64 on not delivered.
bool IsFinalStatus(int status);
bool IsDelivered(int status);

// Waits up to seconds for a final report on each reference, shows each, and returns the
// exit status: 0 when every part was delivered, 1 when one was not or its report did not
// come in time. Reports of these references that the modem stored are deleted once shown;
// messages and other reports stay where they are. Notifications must be on before the send.
int WaitForReports(ModemSession& session, std::vector<int> references, int seconds);

}  // namespace atsms::cli

#endif
