// atsmsd: the SMS gateway service.
#include <string>
#include <vector>

#include "atsmsd/Daemon.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return atsms::smsd::DaemonMain(args);
}
