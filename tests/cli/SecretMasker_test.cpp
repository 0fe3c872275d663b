#include "cli/SecretMasker.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

std::string FeedAll(SecretMasker& masker, const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& piece : pieces) {
        out += masker.Feed(piece);
    }
    return out;
}

TEST(SecretMasker, MasksWhatFollowsTheCodeCommandsUpToTheLineEnd) {
    const struct {
        std::vector<std::string> pieces;
        std::string out;
    } cases[] = {
        {{"AT+CPIN=1234\r"}, "AT+CPIN=****\r"},
        {{"AT+CPIN=12345678,7395\r"}, "AT+CPIN=****\r"},
        {{"AT+CPIN2=5678\r"}, "AT+CPIN2=****\r"},
        {{"AT+CPIN2=87654321,1111\r"}, "AT+CPIN2=****\r"},
        {{"at+cpin=1234\r"}, "at+cpin=****\r"},
        // An echo arrives in pieces that split the command or the code.
        {{"AT+CP", "IN=12", "34\r\r\nOK\r\n"}, "AT+CPIN=****\r\r\nOK\r\n"},
        {{"AT+CPIN2", "=", "5678", "\r"}, "AT+CPIN2=****\r"},
        {{"AAT+CPIN=1\r"}, "AAT+CPIN=****\r"},
        // The question and the answer about the SIM state hold no code.
        {{"AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n"}, "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n"},
        {{"AT+CPIN2?\r"}, "AT+CPIN2?\r"},
        {{"AT+CPIX=1\r"}, "AT+CPIX=1\r"},
        // The line after the code is shown again.
        {{"AT+CPIN=1234\rAT+CMGF=0\r"}, "AT+CPIN=****\rAT+CMGF=0\r"},
    };
    for (const auto& c : cases) {
        SecretMasker masker;
        EXPECT_EQ(FeedAll(masker, c.pieces), c.out) << c.out;
    }
}

TEST(SecretMasker, MasksKnownCodesStandingAloneButNotInsideLongerRuns) {
    SecretMasker masker({"0000", "12345678", ""});
    EXPECT_EQ(masker.Feed("+CME ERROR: 0000\r\n"), "+CME ERROR: ****\r\n");
    EXPECT_EQ(masker.Feed("PUK 12345678,0000"), "PUK ****,****");
    // A PDU often holds 0000 (protocol and coding octets); it stays readable.
    EXPECT_EQ(masker.Feed("0011000A8110325476980000FF04D4F29C0E\x1A"),
              "0011000A8110325476980000FF04D4F29C0E\x1A");
}

}  // namespace
}  // namespace atsms::cli
