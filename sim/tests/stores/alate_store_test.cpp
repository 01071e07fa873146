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
  EXPECT_EQ(alates.take_queen(1), std::nullopt);
}

TEST(AlateStore, ShortIdColumnIsRenumberedOnAdd) {
  AlateStore alates;
  for (int i = 0; i < 3; ++i) alates.add(0, 0, AlateCaste::Male, 0, 0);
  alates.id = {40};
  alates.next_id = 41;
  alates.add(0, 0, AlateCaste::Queen, 0, 0);
  EXPECT_EQ(alates.id, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(alates.next_id, 4u);
  alates.add(0, 0, AlateCaste::Queen, 0, 0);
  EXPECT_EQ(alates.id.back(), 4u);
}

TEST(AlateStore, CounterStopsAtItsMaximum) {
  AlateStore alates;
  alates.next_id = UINT32_MAX;
  alates.add(0, 0, AlateCaste::Queen, 0, 0);
  alates.add(0, 0, AlateCaste::Queen, 0, 0);
  EXPECT_EQ(alates.id, (std::vector<uint32_t>{UINT32_MAX, UINT32_MAX}));
}

}  // namespace
}  // namespace velmora::sim
