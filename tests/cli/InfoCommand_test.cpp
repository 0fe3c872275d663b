#include "cli/Commands.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(OperatorFromAnswer, TakesTheThirdFieldOfTheCopsLine) {
    const struct {
        const char* answer;
        std::optional<std::string> name;
    } cases[] = {
        {"\r\n+COPS: 0,2,\"26201\"\r\n\r\nOK\r\n", "26201"},
        {"+COPS: 0,0,\"atsms sim network\",7\r\nOK", "atsms sim network"},
        {"+COPS: 0,2,23102\r\n", "23102"},
        {"+COPS: 0\r\n\r\nOK\r\n", std::nullopt},  // not registered
        {"+COPS: 0,2,\"\"\r\n", std::nullopt},
        {"\r\nOK\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OperatorFromAnswer(c.answer), c.name) << c.answer;
    }
}

}  // namespace
}  // namespace atsms::cli
