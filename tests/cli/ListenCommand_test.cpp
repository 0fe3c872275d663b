// listen: its line per message, and its command line checked before any modem is used.
#include "cli/Commands.h"

#include <gtest/gtest.h>

#include "cli/MessageFields.h"
#include "cli/Options.h"

namespace atsms::cli {
namespace {

std::optional<std::string> NoEnvironment(const char*) {
    return std::nullopt;
}

TEST(ListenLine, OneLinePerMessageWhateverItHolds) {
    MessageRecord deliver;
    deliver.number = "+4912345678";
    deliver.text = "two\nlines \\ and\r more";
    deliver.serviceCentreTime = "2025-08-13 12:45:03";
    deliver.serviceCentreTimeISO = "2025-08-13T12:45:03+02:00";
    EXPECT_EQ(ListenLine(deliver),
              "deliver +4912345678 2025-08-13T12:45:03+02:00: two\\nlines \\\\ and\\r more");
    MessageRecord report;
    report.type = 2;
    report.number = "+4912345678";
    report.reference = 42;
    report.status = 70;
    EXPECT_EQ(ListenLine(report), "status-report +4912345678 reference 42: status 70");
    MessageRecord unreadable;
    unreadable.type = kUnreadable;
    unreadable.storage = "SM";
    unreadable.index = 3;
    unreadable.pdu = "0004ZZ";
    EXPECT_EQ(ListenLine(unreadable), "unreadable SM 3: 0004ZZ");
}

TEST(ListenOptions, ExecTakesAPathAndNothingElse) {
    ParseResult r = ParseCommandLine({"listen", "--exec", "/usr/local/bin/on-sms"}, NoEnvironment);
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.execProgram, "/usr/local/bin/on-sms");
    r = ParseCommandLine({"listen", "--exec=./handler"}, NoEnvironment);
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.execProgram, "./handler");
    for (const char* program : {"handler", "", "sh"}) {
        r = ParseCommandLine({"listen", "--exec", program}, NoEnvironment);
        EXPECT_EQ(r.kind, ParseResult::Kind::Usage) << program;
    }
    EXPECT_EQ(ParseCommandLine({"listen", "extra"}, NoEnvironment).kind, ParseResult::Kind::Usage);
}

}  // namespace
}  // namespace atsms::cli
