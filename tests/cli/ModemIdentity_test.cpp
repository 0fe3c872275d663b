// The equipment's identity and service centre as info shows them, from answers as real
// modems write them, and the fields left out where the modem refuses a command.
#include "cli/ModemIdentity.h"

#include <gtest/gtest.h>

#include "support/MessageScripts.h"
#include "support/ModemHarness.h"

namespace atsms::cli {
namespace {

using Maybe = std::optional<std::string>;

TEST(ModemIdentity, IdentityDigits) {
    const struct {
        const char* answer;
        Maybe digits;
    } cases[] = {
        {"\r\n356938035643809\r\n\r\nOK\r\n", "356938035643809"},
        {"+CGSN: 356938035643809\r\nOK\r\n", "356938035643809"},          // Quectel, Telit
        {"+CGSN: \"356938035643809\"\r\n\r\nOK\r\n", "356938035643809"},  // some SIMCom
        {"\r\n262011234567890\r\n\r\nOK\r\n", "262011234567890"},
        {"\r\n+CME ERROR: 10\r\n", std::nullopt},  // no SIM: no IMSI
        {"\r\nERROR\r\n", std::nullopt},
        {"\r\nOK\r\n", std::nullopt},
        {"\r\nIMEI: unknown\r\n\r\nOK\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IdentityDigitsOf(c.answer), c.digits) << c.answer;
    }
}

TEST(ModemIdentity, IccidOfTheUsualCommands) {
    const struct {
        const char* answer;
        Maybe iccid;
    } cases[] = {
        {"\r\n+CCID: 89490200001234567890\r\n\r\nOK\r\n", "89490200001234567890"},
        {"\r\n+CCID: \"8949020000123456789F\"\r\n\r\nOK\r\n", "8949020000123456789"},
        {"\r\n+ICCID: 8949020000123456789\r\n\r\nOK\r\n", "8949020000123456789"},  // Telit
        {"\r\n^ICCID: 98940200002143658709\r\n\r\nOK\r\n", "98940200002143658709"},
        {"\r\n+QCCID: 89490200001234567890\r\n\r\nOK\r\n", "89490200001234567890"},
        {"\r\n89490200001234567890\r\n\r\nOK\r\n", "89490200001234567890"},
        // EF ICCID read through the SIM: status words 144,0 and swapped semi-octets.
        {"\r\n+CRSM: 144,0,\"98940200002143658709\"\r\n\r\nOK\r\n", "89492000001234567890"},
        {"\r\n+CRSM: 148,4\r\n\r\nOK\r\n", std::nullopt},
        {"\r\nERROR\r\n", std::nullopt},
        {"\r\n+CCID: 1234\r\n\r\nOK\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IccidOf(c.answer), c.iccid) << c.answer;
    }
}

TEST(ModemIdentity, FirmwareAndCharacterSet) {
    EXPECT_EQ(FirmwareOf("\r\nEC25EFAR06A05M4G\r\n\r\nOK\r\n"), "EC25EFAR06A05M4G");
    EXPECT_EQ(FirmwareOf("\r\n+CGMR: 11.00.005\r\n\r\nOK\r\n"), "11.00.005");
    EXPECT_EQ(FirmwareOf("\r\nRevision: 1418B06SIM800C24\r\n\r\nOK\r\n"),
              "Revision: 1418B06SIM800C24");
    EXPECT_EQ(FirmwareOf("\r\nERROR\r\n"), std::nullopt);
    EXPECT_EQ(CharacterSetOf("\r\n+CSCS: \"UCS2\"\r\n\r\nOK\r\n"), "UCS2");
    EXPECT_EQ(CharacterSetOf("\r\nERROR\r\n"), "");
}

TEST(ModemIdentity, ServiceCentreDecoded) {
    const struct {
        const char* answer;
        const char* characterSet;
        Maybe centre;
    } cases[] = {
        {"\r\n+CSCA: \"+491710760000\",145\r\n\r\nOK\r\n", "GSM", "+491710760000"},
        {"\r\n+CSCA: \"002B003400390031003700310030003700360030003000300030\",145\r\n\r\nOK\r\n",
         "UCS2", "+491710760000"},
        // Without the character set, the "+" shows it is UCS2.
        {"\r\n+CSCA: \"002B00340039\",145\r\n\r\nOK\r\n", "", "+49"},
        {"\r\n+CSCA: \"\",129\r\n\r\nOK\r\n", "GSM", ""},  // no centre on the SIM
        {"\r\n+CSCA: \"0170\",129\r\n\r\nOK\r\n", "GSM", "0170"},
        {"\r\n+CSCA: \"01700170\",129\r\n\r\nOK\r\n", "", "01700170"},
        {"\r\n+CMS ERROR: 330\r\n", "GSM", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceCentreOf(c.answer, c.characterSet), c.centre) << c.answer;
    }
}

TEST(ModemIdentity, RefusedCommandsLeaveTheirFieldsOut) {
    test::ModemHarness h;
    ASSERT_TRUE(h.Connect());
    test::Script(*h.fake, {{"AT+CGSN\r", "\r\n356938035643809\r\n\r\nOK\r\n"},
                           {"AT+CIMI\r", "\r\n+CME ERROR: 10\r\n"},
                           {"AT+CCID\r", "\r\nERROR\r\n"},
                           {"AT+ICCID\r", "\r\nERROR\r\n"},
                           {"AT^ICCID?\r", "\r\nERROR\r\n"},
                           {"AT+QCCID\r", "\r\nERROR\r\n"},
                           {"AT+CRSM=176,12258,0,0,10\r",
                            "\r\n+CRSM: 144,0,\"98940200002143658709\"\r\n\r\nOK\r\n"},
                           {"AT+CGMR\r", "\r\nERROR\r\n"},
                           {"AT+CSCS?\r", "\r\n+CSCS: \"UCS2\"\r\n\r\nOK\r\n"},
                           {"AT+CSCA?\r", "\r\n+CSCA: \"002B0034\",145\r\n\r\nOK\r\n"}});
    const JsonFields fields = ModemIdentityFields(h.modem);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].first, "imei");
    EXPECT_EQ(fields[1].first, "iccid");
    EXPECT_EQ(fields[2].first, "smsc");
    EXPECT_EQ(std::get<std::string>(fields[2].second), "+4");
    EXPECT_EQ(h.fake->PendingExpectations(), 0u);
}

}  // namespace
}  // namespace atsms::cli
