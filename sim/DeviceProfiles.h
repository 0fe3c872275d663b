// The device families that atsms-sim can play (--profile): what real modems and phones do
// differently from the plain 27.005/27.007 dialect, as data that the AT interpreter reads at
// a few points (the header of a stored message, the storages of AT+CPMS, the offer of
// AT+CNMI, the prompt, the character set, lines after a reset and inside answers, the first
// sends refused). The table itself is DeviceProfiles.cpp; sim/README.md says where each
// behaviour is documented.
#ifndef ATSMS_SIM_DEVICE_PROFILES_H
#define ATSMS_SIM_DEVICE_PROFILES_H

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/Faults.h"
#include "sim/Storage.h"

namespace atsms::sim {

// How "+CMGR:" and "+CMGL:" write the fields before the length.
enum class HeaderForm {
    EmptyAlpha,   // "+CMGR: 1,,25", "+CMGL: 3,1,,25" (27.005)
    QuotedAlpha,  // "+CMGR: 1,\"\",25", "+CMGL: 3,1,\"\",25"
    IndexFirst,   // "+CMGR: 3,1,,25": the index before the stat, as in a listing
};

struct DeviceProfile {
    std::string name = "generic";
    std::string manufacturer = "atsms";
    std::string model = "atsms-sim";
    std::string revision = "atsms-sim 0.1.0";

    // AT+CPMS: the storages each of the three fields takes (read and delete, write and
    // send, receive) and those chosen at power-on. storageOffer is the AT+CPMS=? line when
    // the device writes it otherwise than as three lists of the storages it takes.
    std::array<std::vector<MessageMemory>, 3> storages{
        {{MEM_SM, MEM_ME, MEM_SR, MEM_MT}, {MEM_SM, MEM_ME, MEM_MT}, {MEM_SM, MEM_ME, MEM_MT}}};
    std::array<MessageMemory, 3> startStorages{MEM_SM, MEM_SM, MEM_SM};
    std::string storageOffer;
    // Where messages from the network go whatever the third storage of AT+CPMS says.
    std::optional<MessageMemory> receiveInto;

    // The values each field of AT+CNMI takes (mode, mt, bm, ds, bfr), as AT+CNMI=? offers
    // them; ds 2 only where reports are stored.
    std::array<std::vector<int>, 5> indications{
        {{0, 1, 2}, {0, 1, 2, 3}, {0, 2}, {0, 1, 2}, {0, 1}}};

    HeaderForm readHeader = HeaderForm::EmptyAlpha;  // +CMGR
    HeaderForm listHeader = HeaderForm::EmptyAlpha;  // +CMGL, which has the index anyway
    // The prompt for a PDU with verbose results; numeric results always give "> ".
    std::string prompt = "\r\n> ";
    // The TE character set at power-on and after ATZ; string answers such as AT+CSCA? are
    // written in it (UCS2: four hexadecimal digits a character).
    std::string startCharset = "GSM";

    // Lines the device sends when it has started (at power-on, plugged in again): after the
    // answer to the first command line.
    std::vector<std::string> bootLines;
    // Lines it sends on its own at intervals, between answers.
    std::vector<UnsolicitedLine> periodicLines;
    // A line it puts inside answers, after their information lines and before the final
    // result, in every insideEvery-th answer that has information lines.
    std::string insideLine;
    int insideEvery = 0;
    // The command that turns the periodic and inside lines off (=0) and on (=1), such as
    // "^CURC"; none when they cannot be turned off.
    std::string linesSwitch;
    // Commands of the family's own that need no state, answered as scripted answers are
    // (COMMAND, REPLY as in --overrides): AT^PORTSEL, say.
    std::vector<std::pair<std::string, std::string>> answers;
    // The first sends after start are answered "+CMS ERROR: 500" while the device still
    // registers for the message service.
    int refusedFirstSends = 0;
};

// Every profile, "generic" first.
const std::vector<DeviceProfile>& DeviceProfiles();
// The profile of that name; nullptr when there is none.
const DeviceProfile* FindDeviceProfile(const std::string& name);
// The names, "generic, huawei, ...", for help and error texts.
std::string DeviceProfileNames();
// A field's values as AT+CNMI=? offers them: "(0-3)", "(0,2)", "(1)".
std::string OfferedValues(const std::vector<int>& values);

}  // namespace atsms::sim

#endif
