/*
 * Checks that BroodStore keeps its columns the same length through its three operations: add
 * appends an egg, sync_columns repairs damaged columns, and remove moves the last row into the
 * gap.
 */
#include "stores/brood_store.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

TEST(BroodStore, AddAppendsAnEgg) {
  BroodStore brood;
  const struct {
    bool alate, male;
    // Only an egg that is both alate and male gets caste 1.
    uint8_t caste;
  } cases[] = {{false, false, 0}, {false, true, 0}, {true, false, 0}, {true, true, 1}};
  for (const auto& c : cases) brood.add(3, 30, c.alate, c.male, 2.0f, -7, 4);
  ASSERT_EQ(brood.size(), 4u);
  EXPECT_TRUE(brood.has_equal_columns());
  for (size_t r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(brood.id[r], r);
    EXPECT_EQ(brood.tile[r], (TilePos{3, 30}));
    EXPECT_EQ(brood.stage[r], BroodStage::Egg);
    EXPECT_EQ(brood.condition[r], 1.0f);
    EXPECT_EQ(brood.alate[r], cases[r].alate ? 1 : 0);
    EXPECT_EQ(brood.caste[r], cases[r].caste);
    EXPECT_EQ(brood.boldness[r], 1.0f);
    EXPECT_EQ(brood.lineage[r], -7);
    EXPECT_EQ(brood.colony[r], 4u);
  }
}

TEST(BroodStore, SyncColumnsRepairsIdsAndLateColumns) {
  BroodStore brood;
  for (int i = 0; i < 3; ++i) brood.add(1, 1, false, false, 0.5f, 0, 9);
  // Two ids for three rows: the column is renumbered by row, so 7 and 8 are lost as well.
  brood.id = {7, 8};
  brood.next_id = 9;
  brood.condition = {0.5f};
  brood.care_debt = {1, 2, 3, 4};
  brood.colony.clear();
  brood.sync_columns();
  // Without an add: the counter stays at the row count.
  EXPECT_EQ(brood.id, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(brood.next_id, 3u);
  EXPECT_EQ(brood.condition, (std::vector<float>{0.5f, 1.0f, 1.0f}));
  EXPECT_EQ(brood.care_debt, (std::vector<uint32_t>{1, 2, 3}));
  // Missing colonies are filled with 1, not with the 9 the eggs were added with.
  EXPECT_EQ(brood.colony, (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_TRUE(brood.has_equal_columns());
}

TEST(BroodStore, RemoveSwapsInTheLastRow) {
  BroodStore brood;
  for (uint16_t x = 0; x < 3; ++x) brood.add(x, 0, false, false, 0, 0, 1);
  brood.remove(0);
  EXPECT_EQ(brood.id, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(brood.tile[0], (TilePos{2, 0}));
  EXPECT_TRUE(brood.has_equal_columns());
  // A debug build must die here, which happens in a child process. A release build runs the call
  // in place, and the size check below then shows that it removed nothing.
  EXPECT_DEBUG_DEATH(brood.remove(5), "");
  EXPECT_EQ(brood.size(), 2u);
}

}  // namespace
}  // namespace velmora::sim
