// The service as a whole: the configuration's secrets read, the database opened (sends cut
// off by a crash marked unknown), a worker per modem, the hooks and the API started; then it
// serves until SIGTERM, SIGINT or SIGHUP, and stops after the exchanges in progress.
#ifndef ATSMS_SMSD_DAEMON_H
#define ATSMS_SMSD_DAEMON_H

#include <string>
#include <vector>

#include "atsmsd/Config.h"
#include "atsmsd/Log.h"

namespace atsms::smsd {

// Exit statuses: 0 after a stop by signal, 1 when it cannot start (the database, the
// address), 2 for a bad configuration or command line.
constexpr int kExitOK = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The state directory: $STATE_DIRECTORY (set by systemd; its first entry) or
// /var/lib/atsmsd.
std::string StateDirectory();

// Runs the service with the configuration; the signals that stop it must be blocked in
// every thread before the call.
int RunDaemon(const Config& config, CLog& log);

// The command line: --config FILE, --verbose, --help, --version. The exit status of it all.
int DaemonMain(const std::vector<std::string>& args);

}  // namespace atsms::smsd

#endif
