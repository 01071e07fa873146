/*
 * Checks the units each kind starts with, how take_units limits what it hands out, and how rows
 * change when an item is emptied. It also checks that all columns keep one length through adds and
 * removals.
 */
#include "stores/food_store.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

TEST(FoodStore, AddGivesEachKindItsUnits) {
  FoodStore food;
  EXPECT_EQ(food.add(1, 2, ItemKind::FoodSeed), 0u);
  EXPECT_EQ(food.add(1, 2, ItemKind::FoodInsect), 1u);
  EXPECT_EQ(food.add(1, 2, ItemKind::Honeydew), 2u);
  EXPECT_EQ(food.units, (std::vector<uint16_t>{10, 40, 12}));
  EXPECT_EQ(food.claimant[0], std::nullopt);
  EXPECT_TRUE(food.has_equal_columns());
}

TEST(FoodStore, TakeUnits) {
  const struct {
    ItemKind kind;
    uint16_t want, taken;
    size_t items_left;
    uint16_t units_left;
  } cases[] = {
      {ItemKind::Honeydew, 20, 12, 1, 0},  // honeydew stays at 0 units
      {ItemKind::FoodSeed, 10, 10, 0, 0},  // emptied: removed
      {ItemKind::FoodSeed, 4, 4, 1, 6},
      {ItemKind::FoodInsect, 0, 0, 1, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << fmt_name(c.kind) << " want " << c.want);
    FoodStore food;
    food.add(5, 5, c.kind);
    EXPECT_EQ(food.take_units(0, c.want), c.taken);
    ASSERT_EQ(food.size(), c.items_left);
    EXPECT_TRUE(food.has_equal_columns());
    // An emptied seed item leaves no row, so units[0] may be read only when an item remains.
    if (c.items_left) {
      EXPECT_EQ(food.units[0], c.units_left);
    }
  }
}

TEST(FoodStore, RemovalSwapsInTheLastItem) {
  FoodStore food;
  food.add(0, 0, ItemKind::FoodSeed);
  food.add(1, 0, ItemKind::FoodInsect);
  food.add(2, 0, ItemKind::Honeydew);
  // Claiming the last row shows whether the claim travels with its item when the row moves.
  food.claimant[2] = 3;
  EXPECT_EQ(food.take_units(0, 10), 10);
  EXPECT_EQ(food.id, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(food.kind[0], ItemKind::Honeydew);
  EXPECT_EQ(food.claimant[0], 3u);
  // Two items remain, so row 2 is just past the end. Debug builds must die here; with NDEBUG the
  // statement simply runs and must take 0 units.
  EXPECT_DEBUG_DEATH(EXPECT_EQ(food.take_units(2, 1), 0), "");
  EXPECT_EQ(food.size(), 2u);
}

TEST(FoodStore, AddBringsTheClaimantColumnToLength) {
  FoodStore food;
  for (int i = 0; i < 3; ++i) food.add(0, 0, ItemKind::FoodSeed);
  // One claimant for three rows: add fills the two missing entries with nullopt before appending
  // the new row's, and the 7 stays in row 0.
  food.claimant = {7};
  EXPECT_EQ(food.add(0, 0, ItemKind::FoodSeed), 3u);
  EXPECT_EQ(food.claimant,
            (std::vector<std::optional<uint32_t>>{7, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_TRUE(food.has_equal_columns());
}

}  // namespace
}  // namespace velmora::sim
