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

}  // namespace
}  // namespace atsms::cli
