// The port chosen when none is named: the one device that answers AT, else a word of what
// was seen, at once.
#include "cli/PortChoice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace atsms::cli {
namespace {

std::vector<SerialPortEntry> Ports(const std::vector<std::string>& paths) {
    std::vector<SerialPortEntry> ports;
    for (const std::string& path : paths) {
        ports.push_back({path, {}});
    }
    return ports;
}

TEST(PortChoice, TheOneDeviceThatAnswersOrWhatWasSeen) {
    struct Case {
        std::vector<std::string> ports;
        std::vector<std::string> answering;
        std::string port;     // chosen, or
        std::string problem;  // a part of the problem
    };
    const Case cases[] = {
        {{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB2"}, {"/dev/ttyUSB2"}, "/dev/ttyUSB2", ""},
        {{"/dev/ttyS0", "/dev/ttyUSB0"},
         {},
         "",
         "none of the serial devices that atsms ports sees answers AT (/dev/ttyS0, /dev/ttyUSB0): "
         "give the modem's port with --port PORT"},
        {{"/dev/ttyUSB1", "/dev/ttyUSB2"},
         {"/dev/ttyUSB1", "/dev/ttyUSB2"},
         "",
         "more than one serial device answers AT (/dev/ttyUSB1, /dev/ttyUSB2): choose one with "
         "--port PORT"},
        {{}, {}, "", "atsms ports sees no serial device"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const PortChoice choice = ChoosePortAmong(Ports(c.ports), [&](const std::string& path) {
            asked.push_back(path);
            return std::find(c.answering.begin(), c.answering.end(), path) != c.answering.end();
        });
        EXPECT_EQ(choice.port, c.port);
        if (c.problem.empty()) {
            EXPECT_EQ(choice.problem, "");
        } else {
            EXPECT_NE(choice.problem.find("neither --port nor ATSMS_PORT names a port"),
                      std::string::npos);
            EXPECT_NE(choice.problem.find(c.problem), std::string::npos) << choice.problem;
        }
        // Every device is asked, so that a second modem is not missed.
        EXPECT_EQ(asked, c.ports);
    }
}

}  // namespace
}  // namespace atsms::cli
