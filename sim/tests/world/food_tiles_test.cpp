#include "world/food_tiles.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

TEST(FoodTiles, AnswersFromTheTilesMarkedAtTheStart) {
  FoodStore food;
  food.add(100, 5, ItemKind::FoodSeed);
  food.add(MAP_WIDTH - 1, 0, ItemKind::FoodInsect);  // in the grid's corner
  food.add(300, 7, ItemKind::FoodSeed);
  food.units.back() = 0;  // eaten up: no longer food
  FoodTiles tiles;
  const struct {
    TilePos at;
    bool near;
  } cases[] = {
      {{100, 5}, true},
      {{101, 6}, true},
      {{99, 4}, true},
      {{102, 5}, false},
      {{100, 7}, false},
      {{MAP_WIDTH - 2, 1}, true},
      {{MAP_WIDTH, 1}, true},  // off the grid, yet beside the corner
      {{MAP_WIDTH + 1, 0}, false},
      {{300, 7}, false},
      {{0, 0}, false},
  };
  tiles.mark(food);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    EXPECT_EQ(tiles.may_hold_food_near(c.at), c.near);
  }
  // A later mark forgets the earlier tiles; a closed table answers that any tile may hold food.
  FoodStore moved;
  moved.add(0, 0, ItemKind::FoodSeed);
  tiles.mark(moved);
  EXPECT_FALSE(tiles.may_hold_food_near(TilePos{100, 5}));
  EXPECT_TRUE(tiles.may_hold_food_near(TilePos{1, 1}));
  tiles.close();
  EXPECT_TRUE(tiles.may_hold_food_near(TilePos{100, 5}));
}

}  // namespace
}  // namespace velmora::sim
