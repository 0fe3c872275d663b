// The storages of AT+CPMS=? answers as real modems write them.
#include "modem/StorageOffer.h"

#include <gtest/gtest.h>

namespace atsms {
namespace {

using Names = std::vector<std::string>;

TEST(StorageOfferTest, Mem1OfEachAnswerForm) {
    const struct {
        const char* name;
        const char* answer;
        Names mem1;
    } cases[] = {
        {"three lists",
         "+CPMS: (\"ME\",\"MT\",\"SM\"),(\"ME\",\"MT\",\"SM\"),(\"ME\")\r\n\r\nOK\r\n",
         {"ME", "MT", "SM"}},
        {"three lists with SR",
         "\r\n+CPMS: (\"SM\",\"ME\",\"SR\"),(\"SM\",\"ME\"),(\"SM\")\r\n",
         {"SM", "ME", "SR"}},
        {"blanks between", "+CPMS: ( \"SM\" , \"ME\" ) , (\"SM\"),(\"SM\")", {"SM", "ME"}},
        // One Huawei module: three lists of one, mem1 is ME only.
        {"flat list of three", "+CPMS: \"ME\",\"MT\",\"SM\"\r\n\r\nOK\r\n", {"ME"}},
        {"flat list of six", "+CPMS: \"SM\",\"ME\",\"SM\",\"ME\",\"SM\",\"ME\"", {"SM", "ME"}},
        {"flat list of two is mem1", "+CPMS: \"SM\",\"ME\"\r\n", {"SM", "ME"}},
        // A modem that leaves out a quote.
        {"quote missing", "+CPMS: (ME\", \"SR\"), (\"ME\", \"SR\"), (\"ME\")\r\n", {"ME", "SR"}},
        {"no quotes at all", "+CPMS: (SM,ME),(SM,ME),(SM)", {"SM", "ME"}},
        {"named twice", "+CPMS: (\"SM\",\"ME\",\"SM\"),(\"SM\"),(\"SM\")", {"SM", "ME"}},
        {"first list unclosed", "+CPMS: (\"SM\",\"ME\"", {"SM", "ME"}},
        {"empty first list", "+CPMS: (),(\"SM\"),(\"SM\")", {}},
        {"final result alone", "OK\r\n", {}},
        {"error", "+CMS ERROR: 302\r\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OfferedStorages(c.answer), c.mem1) << c.name;
    }
}

}  // namespace
}  // namespace atsms
