// list: --spool with and without its folder.
#include "cli/Commands.h"

#include <gtest/gtest.h>

#include "cli/Options.h"

namespace atsms::cli {
namespace {

std::optional<std::string> Environment(const char* name) {
    if (std::string(name) == "ATSMS_SPOOL") {
        return std::string("/var/spool/atsms");
    }
    return std::nullopt;
}

TEST(ListOptions, SpoolShowsReadsFolderOrTheOneNamed) {
    const struct {
        std::vector<std::string> line;
        bool listSpool;
        const char* spool;
    } cases[] = {
        {{"list"}, false, "/var/spool/atsms"},
        {{"list", "--spool"}, true, "/var/spool/atsms"},
        {{"list", "--spool=/tmp/parts"}, true, "/tmp/parts"},
    };
    for (const auto& c : cases) {
        const ParseResult r = ParseCommandLine(c.line, Environment);
        ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
        EXPECT_EQ(r.invocation.listSpool, c.listSpool) << c.line.back();
        EXPECT_EQ(r.invocation.spool, c.spool) << c.line.back();
    }
    // The folder only after "=": a word after --spool is an operand, which list does not take.
    EXPECT_EQ(ParseCommandLine({"list", "--spool", "/tmp/parts"}, Environment).kind,
              ParseResult::Kind::Usage);
}

}  // namespace
}  // namespace atsms::cli
