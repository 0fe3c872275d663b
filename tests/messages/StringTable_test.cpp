// The compiled-in string table: exactly the listed ids, each found, nothing else.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/Catalogue.h"

namespace atsms {
namespace {

struct IdRange {
    std::uint32_t first;
    std::uint32_t last;
};

// The ids the table holds: own codes, CME and CMS numbers, their defaults, delivery states.
const IdRange kIdRanges[] = {
    {10054, 10076}, {10096, 10241}, {10243, 10243}, {10245, 10245}, {10249, 10268},
};

bool Listed(std::uint32_t id) {
    for (const IdRange& range : kIdRanges) {
        if (id >= range.first && id <= range.last) {
            return true;
        }
    }
    return false;
}

TEST(StringTableTest, HoldsExactlyTheListedIds) {
    EXPECT_EQ(CatalogueSize(), 191u);
    // A search that lost its order would miss some of these; a stray entry would show up.
    std::size_t found = 0;
    for (std::uint32_t id = 0; id < 20000; ++id) {
        const bool present = !LoadCatalogueString(id).empty();
        EXPECT_EQ(present, Listed(id)) << "id " << id;
        found += present ? 1 : 0;
    }
    EXPECT_EQ(found, 191u);
}

TEST(StringTableTest, MissingIdGivesEmptyText) {
    for (std::uint32_t id :
         {0u, 10053u, 10077u, 10095u, 10242u, 10244u, 10246u, 10248u, 10269u, 0xFFFFFFFFu}) {
        EXPECT_EQ(LoadCatalogueString(id), "") << "id " << id;
    }
}

TEST(StringTableTest, TextsAreKeptExactly) {
    // CRLF is four letters here, not a line break.
    EXPECT_EQ(LoadCatalogueString(10058), "GSM modem answer: ERRORCRLF");
    EXPECT_EQ(LoadCatalogueString(10066), "Timeout occured while reading from COM Port.");
    EXPECT_EQ(LoadCatalogueString(10175), "Information element non-existent or not implemente");
    // Equal texts are separate entries.
    EXPECT_EQ(LoadCatalogueString(10067), "Unknown error.");
    EXPECT_EQ(LoadCatalogueString(10268), "Unknown error.");
    EXPECT_EQ(LoadCatalogueString(10133), "Unknown error");
    EXPECT_EQ(LoadCatalogueString(10226), "Unknown error");
}

}  // namespace
}  // namespace atsms
