// The serial devices of the machine, for atsms ports: so that a new user finds the modem's
// AT port among the ports a USB stick brings.
#ifndef ATSMS_CLI_SERIALPORTS_H
#define ATSMS_CLI_SERIALPORTS_H

#include <string>
#include <vector>

namespace atsms::cli {

struct SerialPortEntry {
    std::string path;               // "/dev/ttyUSB2", or "COM3" on Windows
    std::vector<std::string> byId;  // its names in /dev/serial/by-id, which stay the same
                                    // across replugging
};

// On Linux: the ttys of sysDir (/sys/class/tty) that have a device behind them, without the
// placeholders of absent UARTs, and every target of devDir/serial/by-id; where sysDir is not
// there, the usual names of USB and on-board serial devices in devDir. Sorted by path.
std::vector<SerialPortEntry> ListSerialPorts(const std::string& devDir = "/dev",
                                             const std::string& sysDir = "/sys/class/tty");

}  // namespace atsms::cli

#endif
