#include "cli/Session.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(ServiceCentreFromAnswer, KeepsTheAddressAsTheModemWroteIt) {
    const struct {
        const char* answer;
        const char* address;
    } cases[] = {
        {"\r\n+CSCA: \"+491710760000\",145\r\n\r\nOK\r\n", "\"+491710760000\",145"},
        {"+CSCA: \"0170\",129\r\n", "\"0170\",129"},
        {"+CSCA: \"\",129\r\nOK", ""},
        {"\r\n+CME ERROR: 11\r\n", ""},
        {"\r\nOK\r\n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceCentreFromAnswer(c.answer), c.address) << c.answer;
    }
}

TEST(HintFor, PointsAtWhatAPersonCanDo) {
    GlobalOptions options;
    options.port = "/dev/ttyUSB0";
    EXPECT_NE(HintFor(ERR_COMPORT_NOT_AVAILABLE, options).find("/dev/ttyUSB0"), std::string::npos);
    EXPECT_NE(HintFor(ERR_COMPORT_NOT_AVAILABLE, options).find("dialout"), std::string::npos);
    EXPECT_NE(HintFor(ERR_PIN_EMPTY, options).find("ATSMS_PIN"), std::string::npos);
    EXPECT_NE(HintFor(ERR_ENTER_PUK, options).find("atsms unlock"), std::string::npos);
    EXPECT_NE(HintFor(ERR_COMPORT_TIMEOUT, options).find("--timeout"), std::string::npos);
    EXPECT_EQ(HintFor(ERR_CMS_BASE + 500, options), "");
}

TEST(AnswerAsSent, ShowsTheLinesTheModemSent) {
    const struct {
        const char* answer;
        const char* shown;
    } cases[] = {
        {"\r\nERROR\r\n", "ERROR"},
        {"ERROR", "ERROR"},
        {"\r\n+CME ERROR: 10\r\n", "+CME ERROR: 10"},
        {"AT+CSCA?\r\r\n+CSCA: \"x\",129\r\n\r\nERROR\r\n", "AT+CSCA? | +CSCA: \"x\",129 | ERROR"},
        {"\r\nERR\x01OR\r\n", "ERR\\x01OR"},
        {"\r\n\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnswerAsSent(c.answer), c.shown) << c.answer;
    }
}

TEST(HintFor, SaysWhenTheDefaultPortWasUsed) {
    GlobalOptions options;
    options.port = "COM1";
    options.portIsDefault = true;
    for (const std::uint32_t code : {ERR_COMPORT_NOT_AVAILABLE, ERR_MODEM_NOT_AVAILABLE}) {
        const std::string hint = HintFor(code, options);
        EXPECT_NE(hint.find("the default port, since neither --port nor ATSMS_PORT names one"),
                  std::string::npos)
            << hint;
    }
}

}  // namespace
}  // namespace atsms::cli
