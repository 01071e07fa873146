#include "ground/standable_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "ground/nav.h"
#include "support/test_grid.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;
using test::TestGrid;

std::vector<uint16_t> reached_everywhere() { return std::vector<uint16_t>(GRID_CELLS, 3); }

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
