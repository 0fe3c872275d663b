#include "cli/PortDiagnosis.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>

namespace atsms::cli {
namespace {

GlobalOptions On(const std::string& port) {
    GlobalOptions options;
    options.port = port;
    return options;
}

TEST(PortDescription, NamesThePathAndWhenTheDefaultWasUsed) {
    EXPECT_EQ(PortDescription(On("/dev/ttyUSB0")), "/dev/ttyUSB0");
#if !defined(_WIN32)
    EXPECT_EQ(PortDescription(On("COM3")), "COM3 (/dev/ttyS2)");
    GlobalOptions fallback = On("COM1");
    fallback.portIsDefault = true;
    EXPECT_EQ(PortDescription(fallback),
              "COM1 (/dev/ttyS0), the default port, since neither --port nor ATSMS_PORT names "
              "one");
#endif
}

TEST(LineSettingsProblem, RefusesWhatNoDeviceCanTake) {
    const struct {
        int baud;
        int dataBits;
        int stopBits;
        const char* says;  // "" for settings a device may take
    } cases[] = {
        {9600, 8, 0, ""},
        {115200, 7, 2, ""},
        {921600, 8, 0, ""},
        {50, 5, 1, ""},
        {12345, 8, 0, "no serial device takes --baud 12345; the rates are 50 75 "},
        {1000000, 8, 0, "--baud 1000000"},
        {9600, 8, 1, "1.5 stop bits go only with 5 data bits"},
    };
    for (const auto& c : cases) {
        GlobalOptions options = On("/dev/ttyS0");
        options.baudRate = c.baud;
        options.dataBits = c.dataBits;
        options.stopBits = c.stopBits;
        const std::string problem = LineSettingsProblem(options);
        if (*c.says == '\0') {
            EXPECT_EQ(problem, "") << c.baud;
        } else {
            EXPECT_NE(problem.find(c.says), std::string::npos) << c.baud << ": " << problem;
        }
    }
}

#if !defined(_WIN32)
// A pseudo-terminal stands in for a serial device.
class PseudoTerminal {
public:
    PseudoTerminal() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            m_path = ::ptsname(m_master);
        }
    }
    ~PseudoTerminal() {
        if (m_master >= 0) {
            ::close(m_master);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& Path() const { return m_path; }

private:
    int m_master = -1;
    std::string m_path;
};

TEST(WhyPortFailed, TellsAMissingDeviceABusyOneAndSettingsItCannotTake) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.Path().empty());
    const std::string file = ::testing::TempDir() + "atsms_not_a_device";
    std::ofstream(file) << "x";

    GlobalOptions baud = On(pty.Path());
    baud.baudRate = 12345;
    GlobalOptions fallback = On("COM1");
    fallback.portIsDefault = true;
    const struct {
        const char* name;
        GlobalOptions options;
        std::string says;
    } cases[] = {
        {"missing", On("/dev/atsms-no-such-device"),
         "there is no device /dev/atsms-no-such-device"},
        {"missing directory", On("/nonexistent/dir/tty"), "there is no device"},
        {"a file", On(file), file + " is no device"},
        {"not a terminal", On("/dev/null"), "/dev/null is no serial port"},
        {"baud", baud, "cannot be set up: no serial device takes --baud 12345"},
        {"settings it takes", On(pty.Path()), "did not take the line settings"},
    };
    for (const auto& c : cases) {
        const std::string why = WhyPortFailed(c.options);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
    if (::access("/dev/ttyS0", F_OK) != 0) {
        EXPECT_NE(WhyPortFailed(fallback).find("there is no device COM1 (/dev/ttyS0), the default"),
                  std::string::npos);
    }

    // Held by another program: the lock the library takes is taken here first.
    const int holder = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_NE(WhyPortFailed(On(pty.Path())).find("is held by another program"), std::string::npos);
    ::close(holder);
    std::remove(file.c_str());
}

TEST(WhyPortFailed, TellsADeviceWithoutPermission) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may open every device";
    }
    PseudoTerminal pty;
    ASSERT_FALSE(pty.Path().empty());
    ASSERT_EQ(::chmod(pty.Path().c_str(), 0), 0);
    EXPECT_NE(WhyPortFailed(On(pty.Path())).find("no permission to use " + pty.Path()),
              std::string::npos);
}

TEST(DeviceIsGone, OnlyWhenThePathHasDisappeared) {
    std::string path;
    {
        PseudoTerminal pty;
        path = pty.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(DeviceIsGone(On(path)));
    }
    EXPECT_TRUE(DeviceIsGone(On(path)));
    EXPECT_FALSE(DeviceIsGone(On("/dev/null")));
}
#endif

}  // namespace
}  // namespace atsms::cli
