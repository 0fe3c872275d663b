// The storage named by a "+CPMS:" answer, as modems write it, for a listing without a chosen
// storage.
#include "capi/ListedStorage.h"

#include <gtest/gtest.h>

namespace atsms::capi {
namespace {

TEST(ListedStorage, TheFirstStorageOfTheAnswer) {
    const struct {
        const char* answer;
        const char* storage;
    } cases[] = {
        {"\r\n+CPMS: \"SM\",3,20,\"SM\",3,20,\"SM\",3,20\r\n\r\nOK\r\n", "SM"},
        {"+CPMS: \"ME\",0,100,\"SM\",1,20,\"SM\",1,20\r\nOK\r\n", "ME"},
        {"+CPMS:\"MT\",4,120,\"MT\",4,120,\"MT\",4,120\r\nOK\r\n", "MT"},
        {"+CPMS: 3,20,3,20,3,20\r\nOK\r\n", ""},  // no name: the set form's answer
        {"+CPMS: \"S\rM\",1,20\r\nOK\r\n", ""},   // a control character
        {"+CPMS: \"", ""},                        // cut
        {"+CME ERROR: 10\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadStorageOfAnswer(c.answer), c.storage) << c.answer;
    }
}

}  // namespace
}  // namespace atsms::capi
