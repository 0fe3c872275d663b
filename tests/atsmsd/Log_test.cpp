#include "atsmsd/Log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace atsms::smsd {
namespace {

TEST(Log, OneLinePerEvent) {
    std::ostringstream out;
    CLog log(out, false);
    log.Info("first\nsecond\r");
    log.Error("third");
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_NE(text.find(" info first second "), std::string::npos) << text;
    EXPECT_NE(text.find(" error third\n"), std::string::npos) << text;
}

TEST(Log, ControlCharactersAreEscaped) {
    std::ostringstream out;
    CLog log(out, false);
    log.Warning(std::string("api: GET /v1/\x1b[2J\x07\x00\x7f\tx refused", 30));
    EXPECT_NE(out.str().find(" warning api: GET /v1/\\x1B[2J\\x07\\x00\\x7F\\x09x refused\n"),
              std::string::npos)
        << out.str();
}

TEST(Log, TextsOnlyWhenVerbose) {
    std::ostringstream out;
    EXPECT_EQ(CLog(out, false).Text("secret 1234"), "(11 bytes)");
    EXPECT_EQ(CLog(out, true).Text("Grüße \"x\"\n"), "\"Grüße \\x22x\\x22\\x0A\"");
}

}  // namespace
}  // namespace atsms::smsd
