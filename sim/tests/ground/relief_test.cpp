#include "ground/relief.h"

#include <gtest/gtest.h>

#include <vector>

#include "long_tests.h"
#include "support/crowding_reference.h"
#include "support/rough_ground.h"
#include "support/stacked_tables.h"
#include "support/test_grid.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;
using test::TestGrid;

// A one-tile-high tunnel from (10, 40) to (20, 40) in stone.
struct TunnelScene {
  TunnelScene() : grid(M::Stone), flood(GRID_CELLS, 0) { grid.rect(10, 40, 20, 40, M::Tunnel); }
  ReliefGround ground() const { return {grid.tiles(), flood, 554, 312}; }
  void flood_tile(uint32_t x, uint32_t y) { flood[tile_index(x, y)] = 1; }

  TestGrid grid;
  std::vector<uint8_t> flood;
  ReliefScratch scratch;
};

void add_brood(BroodStore& brood, uint16_t x, uint16_t y, int n = 1) {
  for (int i = 0; i < n; ++i) brood.add(x, y, false, false, 0.5f, 1, 1);
}

TEST(FloodedBrood, MovesInRowOrderToTheNearestDryTileWithRoom) {
  TunnelScene s;
  s.flood_tile(15, 40);
  BroodStore brood;
  add_brood(brood, 15, 40);  // rows 0 and 1 are flooded
  add_brood(brood, 15, 40);
  add_brood(brood, 14, 40, 6);  // (14, 40) has room for two more
  add_brood(brood, 15, 40);     // row 8: the left tile is full by then
  rescue_flooded_brood(s.ground(), brood, s.scratch);
  EXPECT_EQ(brood.tile[0], (TilePos{14, 40}));
  EXPECT_EQ(brood.tile[1], (TilePos{14, 40}));
  EXPECT_EQ(brood.tile[8], (TilePos{16, 40}));
  for (size_t i = 2; i < 8; ++i) EXPECT_EQ(brood.tile[i], (TilePos{14, 40}));
}

TEST(FloodedBrood, StaysWhenEveryReachableTileIsFloodedOrFull) {
  TunnelScene s;
  for (uint32_t x = 10; x <= 20; ++x) s.flood_tile(x, 40);
  BroodStore brood;
  add_brood(brood, 15, 40, 2);
  rescue_flooded_brood(s.ground(), brood, s.scratch);
  EXPECT_EQ(brood.tile[0], (TilePos{15, 40}));
  EXPECT_EQ(brood.tile[1], (TilePos{15, 40}));
}

TEST(FloodedBrood, LiveMapBoundsTheSearch) {
  TunnelScene s;
  s.flood_tile(15, 40);
  BroodStore brood;
  add_brood(brood, 15, 40);
  ReliefGround narrow = s.ground();
  narrow.map_width = 16;  // only (10..15, 40) is inside
  add_brood(brood, 14, 40, 8);
  add_brood(brood, 13, 40, 8);
  add_brood(brood, 12, 40, 8);
  add_brood(brood, 11, 40, 8);
  add_brood(brood, 10, 40, 8);
  rescue_flooded_brood(narrow, brood, s.scratch);
  EXPECT_EQ(brood.tile[0], (TilePos{15, 40}));
}

TEST(CrowdedAnts, FifthAntMovesToTheNearestTileWithFewerThanFour) {
  TunnelScene s;
  s.flood_tile(14, 40);
  AntStore ants;
  const Vec2f here = tile_centre(15, 40);
  for (int i = 0; i < 9; ++i) {
    ants.spawn(here.x + 1.0f, here.y, AntRole::Nurse, BehaviourState::Idle, 0, 100, {});
  }
  relieve_crowded_ants(s.ground(), ants, s.scratch);
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Four keep the tile; the flooded left tile is passed over, so the next four go right, and
    // the ninth, with the right tile full, goes on past the flooded tile.
    const TilePos expected = i < 4 ? TilePos{15, 40} : i < 8 ? TilePos{16, 40} : TilePos{13, 40};
    EXPECT_EQ(tile_of(ants.position[i]), expected);
    if (i >= 4) {
      EXPECT_EQ(ants.position[i], tile_centre(expected.x, expected.y));
      EXPECT_EQ(ants.previous_position[i], ants.position[i]);
    } else {
      EXPECT_EQ(ants.position[i].x, here.x + 1.0f);
    }
  }
}

TEST(CrowdedAnts, CountsCoverLowerRowsAndMovedAnts) {
  // The fifth ant on (15, 40) moves left before the ants of higher rows on (14, 40) are counted;
  // it counts there, so the last of those is the fifth and moves on.
  TunnelScene s;
  AntStore ants;
  const Vec2f a = tile_centre(15, 40), b = tile_centre(14, 40);
  for (int i = 0; i < 5; ++i)
    ants.spawn(a.x, a.y, AntRole::Nurse, BehaviourState::Idle, 0, 100, {});
  for (int i = 0; i < 4; ++i)
    ants.spawn(b.x, b.y, AntRole::Nurse, BehaviourState::Idle, 0, 100, {});
  relieve_crowded_ants(s.ground(), ants, s.scratch);
  EXPECT_EQ(tile_of(ants.position[4]), (TilePos{14, 40}));
  for (size_t i = 5; i < 8; ++i) EXPECT_EQ(tile_of(ants.position[i]), (TilePos{14, 40}));
  EXPECT_EQ(tile_of(ants.position[8]), (TilePos{13, 40}));
}

TEST(FloodedBrood, StackedTablesMoveAsTheReferenceMovesThem) {
  const size_t rows = velmora::test::long_test_size<size_t>(6'000, 600);
  // One scratch for every pass, as the tick keeps one: each pass leaves it as it found it.
  ReliefScratch scratch;
  reference::ReferenceScratch reference_scratch;
  for (const test::StackScene& scene : test::stack_scenes()) {
    SCOPED_TRACE(scene.what);
    test::RoughGround rough(23, 45, 30);
    if (scene.carve) scene.carve(rough.grid);
    const std::vector<TilePos> table = scene.rows(rows);
    // Every tile of the grid the table stacks on is flooded, the odd ones among the scattered
    // rows too; the rows on dry tiles stay.
    for (const TilePos t : table) {
      if (in_grid(t.x, t.y) && (t.x + t.y) % 3 != 0) rough.flood[tile_index(t.x, t.y)] = 1;
    }
    const ReliefGround ground{rough.grid.tiles(), rough.flood, scene.map_width, scene.map_height};
    BroodStore expected, actual;
    for (const TilePos t : table) add_brood(expected, t.x, t.y);
    actual = expected;
    reference::rescue_flooded_brood_reference(ground, expected, reference_scratch);
    rescue_flooded_brood(ground, actual, scratch);
    ASSERT_EQ(actual.tile, expected.tile);
    EXPECT_NE(actual.tile, table);  // some row moved, or the scene shows nothing
  }
}

}  // namespace
}  // namespace velmora::sim
