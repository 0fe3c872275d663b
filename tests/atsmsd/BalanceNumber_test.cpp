#include "atsmsd/BalanceNumber.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(BalanceNumber, AnswersAsOperatorsWriteThem) {
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"Balance: 5.00 EUR", 5.0},
        {"Ihr Guthaben betraegt 12,34 EUR. Gueltig bis 01.02.2027", 12.34},
        {"Your balance is -3.50 USD", -3.5},
        {"Saldo: 1.234,56 EUR", 1234.56},
        {"Balance 1,234.56", 1234.56},
        {"Credit 1.234.567 IDR", 1234567.0},
        {"Rs.250 left", 250.0},
        {"Top-up 20", 20.0},  // the hyphen is no sign: a letter stands before it
        {"5.", 5.0},
        {"No balance information", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BalanceNumber(c.text), c.number) << c.text;
    }
}

}  // namespace
}  // namespace atsms::smsd
