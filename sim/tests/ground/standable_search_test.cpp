#include "ground/standable_search.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ground/nav.h"
#include "support/test_grid.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;
using test::TestGrid;

std::vector<uint16_t> reached_everywhere() { return std::vector<uint16_t>(GRID_CELLS, 3); }

TEST(NearestTile, StepOrderRectangleAndStart) {
  // A chamber floor: row 20 open over stone at row 21, everything above is stone.
  TestGrid g(M::Stone);
  g.rect(10, 20, 20, 20, M::Chamber);
  const Tiles t = g.tiles();
  std::map<TilePos, uint32_t> counts;
  const auto uncrowded = [&](TilePos c) {
    const auto it = counts.find(c);
    return is_standable(t, c.x, c.y) && (it == counts.end() || it->second < 8);
  };
  SearchScratch scratch;
  const auto find = [&](TilePos start, uint32_t w, const StepOrder& steps) {
    return nearest_tile(start, w, MAP_HEIGHT, steps, uncrowded, scratch);
  };

  // The start is standable and uncrowded but never a candidate; left comes before right.
  EXPECT_EQ(find({15, 20}, MAP_WIDTH, UP_LEFT_RIGHT_DOWN), (TilePos{14, 20}));
  counts = {{{14, 20}, 8}, {{16, 20}, 7}};
  EXPECT_EQ(find({15, 20}, MAP_WIDTH, UP_LEFT_RIGHT_DOWN), (TilePos{16, 20}));
  counts[{16, 20}] = 8;  // the limit itself is crowded
  EXPECT_EQ(find({15, 20}, MAP_WIDTH, UP_LEFT_RIGHT_DOWN), (TilePos{13, 20}));

  // From the floor's end the only way on is along it, whichever order; and a tile beyond a
  // narrow rectangle is not found.
  counts.clear();
  EXPECT_EQ(find({20, 20}, MAP_WIDTH, UP_DOWN_LEFT_RIGHT), (TilePos{19, 20}));
  EXPECT_EQ(find({5, 20}, 10, UP_LEFT_RIGHT_DOWN), std::nullopt);
  EXPECT_EQ(find({5, 20}, 11, UP_LEFT_RIGHT_DOWN), (TilePos{10, 20}));
}

TEST(NearestTile, OrderDecidesBetweenEquallyNearTiles) {
  // Open tiles straight down and straight left of the start, each one step away.
  TestGrid g(M::Stone);
  g.set(30, 31, M::Tunnel);
  g.set(29, 30, M::Tunnel);
  const Tiles t = g.tiles();
  const auto open = [&](TilePos c) { return is_open(t[tile_index(c.x, c.y)]); };
  SearchScratch scratch;
  EXPECT_EQ(nearest_tile({30, 30}, MAP_WIDTH, MAP_HEIGHT, UP_LEFT_RIGHT_DOWN, open, scratch),
            (TilePos{29, 30}));
  EXPECT_EQ(nearest_tile({30, 30}, MAP_WIDTH, MAP_HEIGHT, UP_DOWN_LEFT_RIGHT, open, scratch),
            (TilePos{30, 31}));
}

TEST(NearestReachableStandable, NeverTheStartAndUpFirst) {
  TestGrid g(M::Stone);
  g.rect(10, 40, 12, 42, M::Chamber);
  const auto grid = reached_everywhere();
  // Every neighbour of the middle tile is standable: up wins.
  EXPECT_EQ(nearest_reachable_standable(g.tiles(), grid, {11, 41}), (TilePos{11, 40}));
  // From the bottom-left corner: up is (10, 41).
  EXPECT_EQ(nearest_reachable_standable(g.tiles(), grid, {10, 42}), (TilePos{10, 41}));
}

TEST(NearestReachableStandable, SkipsUnreachedTilesAndCrossesRock) {
  TestGrid g(M::Stone);
  g.rect(10, 40, 12, 40, M::Tunnel);
  g.set(30, 40, M::Tunnel);
  auto grid = std::vector<uint16_t>(GRID_CELLS, DistanceGrid::UNREACHED);
  grid[tile_index(30, 40)] = 7;
  EXPECT_EQ(nearest_reachable_standable(g.tiles(), grid, {11, 40}), (TilePos{30, 40}));
  grid[tile_index(30, 40)] = DistanceGrid::UNREACHED;
  EXPECT_EQ(nearest_reachable_standable(g.tiles(), grid, {11, 40}), std::nullopt);
  EXPECT_EQ(nearest_reachable_standable(g.tiles(), grid, {MAP_WIDTH, 3}), std::nullopt);
}

}  // namespace
}  // namespace velmora::sim
