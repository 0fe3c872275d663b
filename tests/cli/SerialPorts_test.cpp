#include "cli/SerialPorts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace atsms::cli {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)
// A /dev and a /sys/class/tty of a machine with a USB stick of two ports (one named in
// by-id), one real on-board UART, one absent UART and a virtual console.
class SerialPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::path(::testing::TempDir()) /
                 ("atsms_ports_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(Dev() / "serial" / "by-id");
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyS0", "ttyS1", "tty0", "ttyACM0"}) {
            std::ofstream(Dev() / name) << "";
        }
        fs::create_symlink("../../ttyUSB1",
                           Dev() / "serial" / "by-id" / "usb-HUAWEI_E173-if02-port0");
        fs::create_symlink("../../ttyUSB1", Dev() / "serial" / "by-id" / "usb-HUAWEI_E173-alias");
        fs::create_symlink("../../ttyGONE", Dev() / "serial" / "by-id" / "usb-unplugged");
        fs::create_directories(Sys() / "bus" / "usb-serial");
        fs::create_directories(Sys() / "bus" / "platform");
        Tty("ttyUSB0", "usb-serial", nullptr);
        Tty("ttyUSB1", "usb-serial", nullptr);
        Tty("ttyS0", "pnp", "4");
        Tty("ttyS1", "serial-base", "0");                          // an absent UART: type unknown
        fs::create_directories(Sys() / "class" / "tty" / "tty0");  // no device behind it
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path Dev() const { return m_root / "dev"; }
    fs::path Sys() const { return m_root / "sys"; }
    std::string TtyClass() const { return (Sys() / "class" / "tty").string(); }

    void Tty(const char* name, const char* bus, const char* type) {
        const fs::path tty = Sys() / "class" / "tty" / name;
        fs::create_directories(tty / "device");
        fs::create_directories(Sys() / "bus" / bus);
        fs::create_directory_symlink(Sys() / "bus" / bus, tty / "device" / "subsystem");
        if (type != nullptr) {
            std::ofstream(tty / "type") << type << "\n";
        }
    }

    std::string Path(const char* name) const { return (Dev() / name).string(); }

    fs::path m_root;
};

TEST_F(SerialPortsTest, ListsThePresentPortsWithTheirByIdNames) {
    const std::vector<SerialPortEntry> ports = ListSerialPorts(Dev().string(), TtyClass());
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].path, Path("ttyS0"));
    EXPECT_TRUE(ports[0].byId.empty());
    EXPECT_EQ(ports[1].path, Path("ttyUSB0"));
    EXPECT_EQ(ports[2].path, Path("ttyUSB1"));
    EXPECT_EQ(ports[2].byId,
              (std::vector<std::string>{"usb-HUAWEI_E173-alias", "usb-HUAWEI_E173-if02-port0"}));
}

TEST_F(SerialPortsTest, AnOldKernelsAbsentUartIsOnThePlatformBus) {
    const fs::path tty = Sys() / "class" / "tty" / "ttyS1";
    fs::remove(tty / "type");
    fs::remove(tty / "device" / "subsystem");
    fs::create_directory_symlink(Sys() / "bus" / "platform", tty / "device" / "subsystem");
    for (const SerialPortEntry& port : ListSerialPorts(Dev().string(), TtyClass())) {
        EXPECT_NE(port.path, Path("ttyS1"));
    }
}

TEST_F(SerialPortsTest, WithoutSysfsTheUsualNamesCount) {
    const std::vector<SerialPortEntry> ports =
        ListSerialPorts(Dev().string(), (m_root / "no-sys").string());
    std::vector<std::string> paths;
    for (const SerialPortEntry& port : ports) {
        paths.push_back(port.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{Path("ttyACM0"), Path("ttyUSB0"), Path("ttyUSB1")}));
}
#endif

}  // namespace
}  // namespace atsms::cli
