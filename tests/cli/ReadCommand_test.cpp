#include "cli/Commands.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(StorageWasEmpty, OnlyAFinalOkAloneMeansNoMessage) {
    const struct {
        const char* answer;
        bool empty;
    } cases[] = {
        {"\r\nOK\r\n", true},
        {"\r\n^RSSI:10\r\n\r\nOK\r\n", true},
        {"", false},  // the listing timed out
        {"\r\nERROR\r\n", false},
        {"\r\n+CMS ERROR: 321\r\n", false},
        {"\r\n+CMGL: 1,0,,23\r\n0791...\r\n\r\nOK\r\n", false},  // listed, but not read
        {"\r\n+CMGR: 0,,23\r\n\r\nOK\r\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StorageWasEmpty(c.answer), c.empty) << c.answer;
    }
}

}  // namespace
}  // namespace atsms::cli
