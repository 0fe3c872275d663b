// The device families of --profile. Each row changes only what its family does otherwise
// than the generic modem; sim/README.md names the manual that documents each behaviour.
#include "sim/DeviceProfiles.h"

#include <chrono>

namespace atsms::sim {

namespace {

using std::chrono::milliseconds;

UnsolicitedLine Every(int ms, const char* line) {
    return UnsolicitedLine{milliseconds(ms), line};
}

DeviceProfile Device(const char* name, const char* manufacturer, const char* model,
                     const char* revision) {
    DeviceProfile profile;
    profile.name = name;
    profile.manufacturer = manufacturer;
    profile.model = model;
    profile.revision = revision;
    return profile;
}

std::vector<DeviceProfile> MakeProfiles() {
    std::vector<DeviceProfile> profiles;
    profiles.emplace_back();  // generic

    // A Huawei USB stick: status lines (^RSSI, ^HCSQ, ^MODE, ^BOOT) between and inside
    // answers, what it receives kept in ME, AT+CPMS=? as one flat list.
    DeviceProfile huawei = Device("huawei", "huawei", "E3372", "21.180.01.00.00");
    huawei.storages = {{{MEM_ME}, {MEM_MT}, {MEM_SM}}};
    huawei.startStorages = {MEM_ME, MEM_MT, MEM_SM};
    huawei.storageOffer = "+CPMS: \"ME\",\"MT\",\"SM\"";
    huawei.receiveInto = MEM_ME;
    // The stick sends them as things change; here often enough to come during any dialogue.
    huawei.periodicLines = {Every(800, "^RSSI:14"), Every(1000, "^HCSQ:\"LTE\",50,43,162,26"),
                            Every(1200, "^BOOT:20952985,0,0,0,72"), Every(1500, "^MODE:5,4")};
    huawei.insideLine = "^RSSI:14";
    huawei.insideEvery = 2;
    huawei.linesSwitch = "^CURC";
    // The port that carries the unsolicited lines; a stick with one port takes any.
    huawei.answers = {{"AT^PORTSEL=*", "OK"},
                      {"AT^PORTSEL?", "^PORTSEL: 0"},
                      {"AT^PORTSEL=?", "^PORTSEL: (0,1)"}};
    profiles.push_back(huawei);

    // A SIMCom module: the prompt right after the echo, its start-up lines, and the first
    // sends refused while it registers.
    DeviceProfile simcom =
        Device("simcom", "SIMCOM_Ltd", "SIMCOM_SIM800L", "Revision:1418B04SIM800L24");
    simcom.storages = {
        {{MEM_SM, MEM_ME, MEM_MT}, {MEM_SM, MEM_ME, MEM_MT}, {MEM_SM, MEM_ME, MEM_MT}}};
    simcom.storageOffer =
        "+CPMS: (\"SM\",\"ME\",\"SM_P\",\"ME_P\",\"MT\"),(\"SM\",\"ME\",\"SM_P\",\"ME_P\",\"MT\"),"
        "(\"SM\",\"ME\",\"SM_P\",\"ME_P\",\"MT\")";
    simcom.prompt = "> ";
    // As a SIM800 reports its start: the SIM's state comes on its own, not asked for.
    simcom.bootLines = {"+CFUN: 1", "+CPIN: READY", "Call Ready", "SMS Ready"};
    simcom.refusedFirstSends = 2;
    profiles.push_back(simcom);

    // A Quectel module: +QIND lines, the storages SM and ME.
    DeviceProfile quectel = Device("quectel", "Quectel", "EC25", "EC25EFAR06A06M4G");
    quectel.storages = {
        {{MEM_SM, MEM_ME, MEM_MT}, {MEM_SM, MEM_ME, MEM_MT}, {MEM_SM, MEM_ME, MEM_MT}}};
    quectel.bootLines = {"RDY", "+QUSIM: 1", "+QIND: SMS DONE", "+QIND: PB DONE"};
    quectel.periodicLines = {Every(1000, "+QIND: \"csq\",20,99")};
    profiles.push_back(quectel);

    // A Telit module: the empty alpha of stored messages written as "".
    DeviceProfile telit = Device("telit", "Telit", "LE910C1-EU", "25.20.676");
    telit.readHeader = HeaderForm::QuotedAlpha;
    telit.listHeader = HeaderForm::QuotedAlpha;
    profiles.push_back(telit);

    // An older phone: the index in +CMGR, no status-report storage, a narrow AT+CNMI offer,
    // UCS2 as its character set until it is told otherwise.
    DeviceProfile phone = Device("oldphone", "Nokia", "Nokia 6230i", "V 03.88");
    phone.storages = {{{MEM_ME, MEM_SM}, {MEM_ME, MEM_SM}, {MEM_ME, MEM_SM}}};
    phone.indications = {{{1, 2}, {0, 1}, {0}, {0, 1}, {0}}};
    phone.readHeader = HeaderForm::IndexFirst;
    phone.startCharset = "UCS2";
    profiles.push_back(phone);
    return profiles;
}

}  // namespace

const std::vector<DeviceProfile>& DeviceProfiles() {
    static const std::vector<DeviceProfile> kProfiles = MakeProfiles();
    return kProfiles;
}

const DeviceProfile* FindDeviceProfile(const std::string& name) {
    for (const DeviceProfile& profile : DeviceProfiles()) {
        if (profile.name == name) {
            return &profile;
        }
    }
    return nullptr;
}

std::string DeviceProfileNames() {
    std::string names;
    for (const DeviceProfile& profile : DeviceProfiles()) {
        names += (names.empty() ? "" : ", ") + profile.name;
    }
    return names;
}

std::string OfferedValues(const std::vector<int>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t run = i;
        while (run + 1 < values.size() && values[run + 1] == values[run] + 1) {
            ++run;
        }
        text += text.empty() ? "" : ",";
        if (run - i >= 2) {
            text += std::to_string(values[i]) + "-" + std::to_string(values[run]);
            i = run + 1;
        } else {
            text += std::to_string(values[i]);
            ++i;
        }
    }
    return "(" + text + ")";
}

}  // namespace atsms::sim
