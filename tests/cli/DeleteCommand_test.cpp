// delete: its indexes and storage, checked before any modem is used.
#include "cli/Commands.h"

#include <gtest/gtest.h>

#include "cli/Options.h"

namespace atsms::cli {
namespace {

std::optional<std::string> NoEnvironment(const char*) {
    return std::nullopt;
}

TEST(DeleteOptions, OneOrMoreIndexesAndAStorageName) {
    ParseResult r = ParseCommandLine({"delete", "3", "0", "255", "--storage", "sr"}, NoEnvironment);
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.indexes, (std::vector<int>{3, 0, 255}));
    EXPECT_EQ(r.invocation.storage, "SR");
    r = ParseCommandLine({"delete", "7"}, NoEnvironment);
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.text;
    EXPECT_EQ(r.invocation.storage, "");
}

TEST(DeleteOptions, RefusedBeforeTheModem) {
    const std::vector<std::vector<std::string>> lines = {
        {"delete"},
        {"delete", "-1"},
        {"delete", "x"},
        {"delete", "1", "65536"},
        {"delete", "1", "--storage", "S\"M"},
        {"delete", "1", "--storage", ""},
        {"delete", "1", "--storage", "SM;+CMGD=1"},
    };
    for (const auto& line : lines) {
        EXPECT_EQ(ParseCommandLine(line, NoEnvironment).kind, ParseResult::Kind::Usage)
            << line.back();
    }
}

TEST(DeleteStorage, OneOfTheNamesTheModemOffers) {
    EXPECT_TRUE(StorageOffered("SM,ME,SR", "SM"));
    EXPECT_TRUE(StorageOffered("SM,ME,SR", "SR"));
    EXPECT_TRUE(StorageOffered("ME", "ME"));
    EXPECT_FALSE(StorageOffered("SM,ME,SR", "XX"));
    EXPECT_FALSE(StorageOffered("SM,ME,SR", "S"));
    EXPECT_FALSE(StorageOffered("SM,ME,SR", "MES"));
    EXPECT_FALSE(StorageOffered("SM,ME,SR", ""));
}

}  // namespace
}  // namespace atsms::cli
