#include "sim/Storage.h"

#include <gtest/gtest.h>

#include <vector>

namespace atsms::sim {
namespace {

TEST(SimStorage, FillsTheLowestFreeSlotAndRefusesWhenFull) {
    Storage s(3);
    EXPECT_EQ(s.Store(STAT_REC_UNREAD, "A"), 1);
    EXPECT_EQ(s.Store(STAT_REC_UNREAD, "B"), 2);
    EXPECT_EQ(s.Store(STAT_REC_UNREAD, "C"), 3);
    EXPECT_EQ(s.Store(STAT_REC_UNREAD, "D"), 0);
    EXPECT_TRUE(s.Erase(2));
    EXPECT_EQ(s.Store(STAT_STO_UNSENT, "E"), 2);
    EXPECT_EQ(s.Find(2)->pdu, "E");
    EXPECT_EQ(s.Used(), 3);
}

TEST(SimStorage, EmptyAndOutOfRangeSlotsAreNotFound) {
    Storage s(2);
    s.Store(STAT_REC_UNREAD, "A");
    for (int index : {0, 2, 3, -1}) {
        EXPECT_EQ(s.Find(index), nullptr) << index;
        EXPECT_FALSE(s.Erase(index)) << index;
        EXPECT_FALSE(s.SetStat(index, STAT_REC_READ)) << index;
    }
    EXPECT_TRUE(s.IsValidIndex(2));
    EXPECT_FALSE(s.IsValidIndex(3));
}

TEST(SimStorage, ListsByStat) {
    Storage s(5);
    s.Store(STAT_REC_UNREAD, "A");
    s.Store(STAT_REC_READ, "B");
    s.Store(STAT_STO_UNSENT, "C");
    s.Store(STAT_REC_UNREAD, "D");
    EXPECT_EQ(s.List(STAT_REC_UNREAD), (std::vector<int>{1, 4}));
    EXPECT_EQ(s.List(STAT_STO_SENT), std::vector<int>{});
    EXPECT_EQ(s.List(STAT_ALL), (std::vector<int>{1, 2, 3, 4}));
    s.SetStat(1, STAT_REC_READ);
    EXPECT_EQ(s.List(STAT_REC_READ), (std::vector<int>{1, 2}));
    s.Clear();
    EXPECT_EQ(s.Used(), 0);
    EXPECT_EQ(s.Capacity(), 5);
}

TEST(SimStorage, MemoriesByName) {
    for (MessageMemory m : {MEM_SM, MEM_ME, MEM_SR, MEM_MT}) {
        EXPECT_EQ(ParseMemory(MemoryName(m)), m);
    }
    EXPECT_EQ(ParseMemory("me"), MEM_ME);
    for (const char* other : {"", "BM", "SMS", "S"}) {
        EXPECT_FALSE(ParseMemory(other).has_value()) << other;
    }
}

}  // namespace
}  // namespace atsms::sim
