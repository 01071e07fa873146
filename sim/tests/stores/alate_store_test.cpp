/*
 * Checks that AlateStore::take_queen hands out a queen once, leaves the store alone when it
 * refuses, and keeps the remaining rows aligned.
 */
#include "stores/alate_store.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

TEST(AlateStore, TakeQueenOnlyTakesQueens) {
  AlateStore alates;
  alates.add(8, 8, AlateCaste::Male, 0.3f, 4);
  alates.add(16, 16, AlateCaste::Queen, 1.4f, -2);
  alates.add(24, 24, AlateCaste::Male, 0.1f, 6);
  ASSERT_EQ(alates.id, (std::vector<uint32_t>{0, 1, 2}));
  // The 1.4 passed to add is clamped to 1.0, which take_queen later returns.
  EXPECT_EQ(alates.boldness[1], 1.0f);

  const AlateStore before = alates;
  EXPECT_EQ(alates.take_queen(0), std::nullopt);  // a male
  EXPECT_EQ(alates.take_queen(9), std::nullopt);  // unknown
  EXPECT_EQ(alates.id, before.id);
  EXPECT_EQ(alates.position, before.position);

  EXPECT_EQ(alates.take_queen(1), (TakenQueen{1, 1.0f, -2}));
  ASSERT_EQ(alates.size(), 2u);
  EXPECT_TRUE(alates.has_equal_columns());
  EXPECT_EQ(alates.id, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(alates.position[1], (Vec2f{24, 24}));
  // Row 1 now holds the male with id 2.
  EXPECT_EQ(alates.take_queen(1), std::nullopt);
}

}  // namespace
}  // namespace velmora::sim
