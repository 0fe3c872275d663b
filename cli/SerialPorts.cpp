#include "cli/SerialPorts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace atsms::cli {

namespace fs = std::filesystem;

namespace {

#if !defined(_WIN32)
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Names of devices that are serial ports whenever they exist.
bool HasSerialName(const std::string& name) {
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyAMA", "ttyO", "ttyXRUSB", "rfcomm"}) {
        if (StartsWith(name, prefix)) {
            return true;
        }
    }
    return false;
}

// A tty of sysDir with hardware behind it. The 8250 driver registers UARTs that are not
// there as type 0 (unknown), or, on older kernels, on the platform bus.
bool IsPresentSerialTty(const fs::path& tty) {
    std::error_code error;
    if (!fs::exists(tty / "device", error)) {
        return false;
    }
    std::ifstream typeFile(tty / "type");
    int type = -1;
    if (typeFile >> type && type == 0) {
        return false;
    }
    const fs::path subsystem = fs::weakly_canonical(tty / "device" / "subsystem", error);
    return !(StartsWith(tty.filename().string(), "ttyS") && subsystem.filename() == "platform");
}
#endif

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts(const std::string& devDir, const std::string& sysDir) {
    std::map<std::string, SerialPortEntry> ports;
#if defined(_WIN32)
    (void)devDir;
    (void)sysDir;
    char target[512];
    for (int n = 1; n <= 256; ++n) {
        const std::string name = "COM" + std::to_string(n);
        if (::QueryDosDeviceA(name.c_str(), target, sizeof target) != 0) {
            ports[name].path = name;
        }
    }
#else
    std::error_code error;
    const fs::path dev(devDir);
    if (fs::is_directory(sysDir, error)) {
        for (const fs::directory_entry& tty : fs::directory_iterator(sysDir, error)) {
            const std::string name = tty.path().filename().string();
            if (IsPresentSerialTty(tty.path()) && fs::exists(dev / name, error)) {
                ports[(dev / name).string()].path = (dev / name).string();
            }
        }
    } else {
        for (const fs::directory_entry& entry : fs::directory_iterator(dev, error)) {
            if (HasSerialName(entry.path().filename().string())) {
                ports[entry.path().string()].path = entry.path().string();
            }
        }
    }
    const fs::path byId = dev / "serial" / "by-id";
    for (const fs::directory_entry& link : fs::directory_iterator(byId, error)) {
        std::error_code resolveError;
        const fs::path target = fs::canonical(link.path(), resolveError);
        if (resolveError) {
            continue;
        }
        // The target as found under devDir, so that it matches the entries above.
        const fs::path path = dev / target.filename();
        SerialPortEntry& entry = ports[path.string()];
        entry.path = path.string();
        entry.byId.push_back(link.path().filename().string());
    }
#endif
    std::vector<SerialPortEntry> list;
    for (auto& [path, entry] : ports) {
        std::sort(entry.byId.begin(), entry.byId.end());
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace atsms::cli
