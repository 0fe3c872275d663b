#include "sim/StorageView.h"

#include <gtest/gtest.h>

#include <vector>

namespace atsms::sim {
namespace {

TEST(SimStorageView, OneStorageIsItselfAlone) {
    Storage sm(2);
    StorageView view(sm, MEM_SM);
    EXPECT_EQ(view.Capacity(), 2);
    EXPECT_EQ(view.Store(STAT_REC_UNREAD, "A"), 1);
    EXPECT_EQ(view.Store(STAT_REC_UNREAD, "B"), 2);
    EXPECT_EQ(view.Store(STAT_REC_UNREAD, "C"), 0);
    EXPECT_EQ(view.Find(3), nullptr);
    EXPECT_EQ(view.MemoryOf(2), MEM_SM);
    EXPECT_EQ(view.LocalIndex(2), 2);
}

TEST(SimStorageView, TwoStoragesNumberTheSecondAfterTheFirst) {
    Storage sm(2);
    Storage me(3);
    StorageView mt(sm, MEM_SM, &me, MEM_ME);
    me.Store(STAT_STO_SENT, "X");  // ME slot 1, MT index 3
    EXPECT_EQ(mt.Capacity(), 5);
    EXPECT_EQ(mt.Used(), 1);
    EXPECT_EQ(mt.Store(STAT_REC_UNREAD, "A"), 1);
    EXPECT_EQ(mt.Store(STAT_REC_UNREAD, "B"), 2);
    EXPECT_EQ(mt.Store(STAT_REC_UNREAD, "C"), 4);  // the SIM is full: the phone's slot 2
    EXPECT_EQ(mt.MemoryOf(4), MEM_ME);
    EXPECT_EQ(mt.LocalIndex(4), 2);
    EXPECT_EQ(mt.MemoryOf(2), MEM_SM);
    EXPECT_EQ(mt.List(STAT_ALL), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(mt.List(STAT_STO_SENT), std::vector<int>{3});
    ASSERT_NE(mt.Find(3), nullptr);
    EXPECT_EQ(mt.Find(3)->pdu, "X");
    EXPECT_TRUE(mt.SetStat(4, STAT_REC_READ));
    EXPECT_EQ(me.Find(2)->stat, STAT_REC_READ);
    EXPECT_TRUE(mt.Erase(1));
    EXPECT_FALSE(mt.Erase(1));
    EXPECT_EQ(sm.Used(), 1);
    EXPECT_EQ(mt.Find(6), nullptr);
    EXPECT_FALSE(mt.Erase(0));
    me.Store(STAT_REC_UNREAD, "D");
    EXPECT_EQ(mt.Store(STAT_REC_UNREAD, "E"), 1);  // the SIM's freed slot comes first
    EXPECT_EQ(mt.Store(STAT_REC_UNREAD, "F"), 0);
}

}  // namespace
}  // namespace atsms::sim
