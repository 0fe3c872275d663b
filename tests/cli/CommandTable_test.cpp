#include "cli/CommandTable.h"

#include <gtest/gtest.h>

#include <set>

namespace atsms::cli {
namespace {

TEST(CommandTable, EveryRowIsCompleteAndItsNameUnique) {
    std::set<std::string> names;
    for (const CommandSpec& command : CommandTable()) {
        const std::string name = command.name;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(FindCommand(name), &command) << name;
        EXPECT_NE(command.run, nullptr) << name;
        EXPECT_NE(*command.summary, '\0') << name;
        EXPECT_NE(*command.help, '\0') << name;
        std::set<std::string> options;
        for (const OptionSpec& option : command.options) {
            EXPECT_TRUE(options.insert(option.name).second) << name << " " << option.name;
            EXPECT_NE(option.apply, nullptr) << name << " " << option.name;
        }
    }
    EXPECT_EQ(FindCommand("pdu"), nullptr);
    EXPECT_EQ(FindCommand("fly"), nullptr);
}

// The parser takes its operand counts, options and help from the row, so a row that is
// wrong shows here instead of in a command asking for another command's operands.
TEST(CommandTable, EachCommandsHelpAndParserFollowItsRow) {
    for (const CommandSpec& command : CommandTable()) {
        const std::string name = command.name;
        const std::string help = CommandHelp(command);
        const std::string general = GeneralHelp();
        EXPECT_NE(general.find("  " + name), std::string::npos) << name;
        EXPECT_NE(general.find(command.summary), std::string::npos) << name;
        for (const OptionSpec& option : command.options) {
            // Each option is in the usage line and explained below it.
            const std::string usage = help.substr(0, help.find('\n'));
            EXPECT_NE(usage.find(std::string("[") + option.name), std::string::npos)
                << name << " " << option.name;
            EXPECT_NE(help.find(std::string("\n  ") + option.name), std::string::npos)
                << name << " " << option.name;
        }
        const std::size_t count = OperandCount(command);
        std::vector<std::string> words;
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t space = name.find(' ', at);
            words.push_back(name.substr(at, space == std::string::npos ? space : space - at));
            at = space == std::string::npos ? space : space + 1;
        }
        std::vector<std::string> tooFew = words;
        tooFew.insert(tooFew.end(), count == 0 ? 0 : count - 1, "1");
        std::vector<std::string> tooMany = words;
        tooMany.insert(tooMany.end(), count + 1, "1");
        if (count > 0) {
            EXPECT_EQ(ParseCommandLine(tooFew, nullptr).kind, ParseResult::Kind::Usage) << name;
        }
        // "INDEX..." takes any number from one on.
        const std::string operands = command.operands;
        if (operands.find("...") == std::string::npos) {
            EXPECT_EQ(ParseCommandLine(tooMany, nullptr).kind, ParseResult::Kind::Usage) << name;
        } else {
            EXPECT_EQ(ParseCommandLine(tooMany, nullptr).kind, ParseResult::Kind::Run) << name;
        }
        words.push_back("--help");
        const ParseResult r = ParseCommandLine(words, nullptr);
        EXPECT_EQ(r.kind, ParseResult::Kind::Help) << name;
        EXPECT_EQ(r.text, help) << name;
    }
}

TEST(CommandTable, OperandCountIsTheNumberOfOperandWords) {
    EXPECT_EQ(OperandCount(*FindCommand("send")), 2u);
    EXPECT_EQ(OperandCount(*FindCommand("read")), 0u);
    EXPECT_EQ(OperandCount(*FindCommand("pdu decode")), 1u);
    EXPECT_EQ(OperandCount(*FindCommand("delete")), 1u);
}

}  // namespace
}  // namespace atsms::cli
