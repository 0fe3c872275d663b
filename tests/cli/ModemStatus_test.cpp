// The SIM state, storages, signal and registration as info reads them from the answers.
#include "cli/ModemStatus.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(ModemStatus, SimState) {
    EXPECT_EQ(SimStateOf("\r\n+CPIN: READY\r\n\r\nOK\r\n"), "READY");
    EXPECT_EQ(SimStateOf("+CPIN: SIM PIN\r\n"), "SIM PIN");
    EXPECT_EQ(SimStateOf("+CME ERROR: 10\r\n"), "");
}

TEST(ModemStatus, StorageNamesAndSlots) {
    EXPECT_EQ(StorageNamesOf("+CPMS: (\"SM\",\"ME\",\"SR\"),(\"SM\",\"ME\"),(\"SM\")\r\nOK\r\n"),
              (std::vector<std::string>{"SM", "ME", "SR"}));
    EXPECT_EQ(StorageNamesOf("+CPMS: \"SM\",\"ME\"\r\n"), (std::vector<std::string>{"SM", "ME"}));
    EXPECT_TRUE(StorageNamesOf("OK\r\n").empty());
    const struct {
        const char* answer;
        bool ok;
        int used;
        int total;
    } cases[] = {
        {"+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n", true, 3, 20},
        {"+CPMS: \"SR\",0,10,\"SM\",3,20\r\n", true, 0, 10},
        {"+CPMS: x,20\r\n", false, -1, -1},
        {"+CPMS: 3\r\n", false, -1, -1},
        {"+CMS ERROR: 302\r\n", false, -1, -1},
    };
    for (const auto& c : cases) {
        int used = -1;
        int total = -1;
        EXPECT_EQ(StorageSlotsOf(c.answer, used, total), c.ok) << c.answer;
        if (c.ok) {
            EXPECT_EQ(used, c.used) << c.answer;
            EXPECT_EQ(total, c.total) << c.answer;
        }
    }
}

TEST(ModemStatus, SignalInDbmUnlessUnknown) {
    EXPECT_EQ(JsonValueText(*SignalOf("+CSQ: 20,99\r\n")), R"({"rssi":20,"dbm":-73,"ber":99})");
    EXPECT_EQ(JsonValueText(*SignalOf("+CSQ: 0,0\r\n")), R"({"rssi":0,"dbm":-113,"ber":0})");
    EXPECT_EQ(JsonValueText(*SignalOf("+CSQ: 99,99\r\n")), R"({"rssi":99,"dbm":null,"ber":99})");
    EXPECT_FALSE(SignalOf("+CSQ: \r\n"));
    EXPECT_FALSE(SignalOf("OK\r\n"));
}

TEST(ModemStatus, Registration) {
    const struct {
        const char* answer;
        const char* state;
    } cases[] = {
        {"+CREG: 0,1\r\n", "home"},           {"+CREG: 2,5,\"1A2B\",\"00C3D4E5\"\r\n", "roaming"},
        {"+CREG: 0,0\r\n", "not registered"}, {"+CREG: 0,2\r\n", "searching"},
        {"+CREG: 0,3\r\n", "denied"},         {"+CREG: 0,9\r\n", "unknown"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RegistrationOf(c.answer).value_or("-"), c.state) << c.answer;
    }
    EXPECT_FALSE(RegistrationOf("+CREG: 1\r\n"));
}

}  // namespace
}  // namespace atsms::cli
