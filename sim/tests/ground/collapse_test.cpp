/*
 * Checks two ways an open underground tile gets filled: by high soil stress, and by a queue of
 * timed sand falls. Both suites carve openings into a solid stone grid, copy it into a site and
 * run one pass. The stress pass reads soil_stress and reports the tiles that fell. The sand pass
 * edits its queue in place, so what remains there is the result, along with the tiles and ant
 * positions.
 */
#include "ground/collapse.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_grid.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;
using test::TestGrid;

SharedSite site_on(const TestGrid& g) {
  SharedSite site;
  site.tiles = g.cells;
  // Sized to the whole grid so that a test can write stress at any tile_index; tiles left at zero
  // stay put.
  site.fields.soil_stress.assign(GRID_CELLS, 0.0f);
  return site;
}

std::vector<TilePos> collapse(SharedSite& site, AntStore& ants, BroodStore& brood) {
  CollapseScratch scratch;
  std::vector<TilePos> out;
  collapse_wet_tunnels(site, ants, brood, scratch, out);
  return out;
}

TEST(WetCollapse, WideChamberFallsToTheNativeMaterialOfItsRow) {
  const struct {
    uint32_t row;
    M material;
  } cases[] = {{40, M::Subsoil}, {119, M::Subsoil}, {150, M::Clay}, {250, M::Stone}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TestGrid g(M::Stone);
    g.rect(10, c.row - 1, 12, c.row + 1, M::Chamber);
    SharedSite site = site_on(g);
    // Just above the limit: 0.66 brings the tile down, while 0.65 in the next test does not.
    site.fields.soil_stress[tile_index(11, c.row)] = 0.66f;
    AntStore ants;
    BroodStore brood;
    EXPECT_EQ(collapse(site, ants, brood), (std::vector<TilePos>{{11, uint16_t(c.row)}}));
    EXPECT_EQ(site.tiles[tile_index(11, c.row)], c.material);
    EXPECT_EQ(site.tiles[tile_index(10, c.row)], M::Chamber);
  }
}

TEST(WetCollapse, WhatHoldsItUp) {
  TestGrid g(M::Stone);
  g.rect(10, 40, 20, 40, M::Tunnel);  // solid above and below
  g.rows(0, 7, M::Air);
  g.rect(30, 60, 40, 61, M::Tunnel);  // two rows high
  SharedSite site = site_on(g);
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) site.fields.soil_stress[tile_index(x, 5)] = 1.0f;
  site.fields.soil_stress[tile_index(15, 40)] = 0.9f;
  site.fields.soil_stress[tile_index(33, 60)] = 0.9f;
  // Tile 33 has three open sides and falls. Its fill is written at once, so 34 is left with two
  // open sides, right and below, and stands despite the same stress.
  site.fields.soil_stress[tile_index(34, 60)] = 0.9f;   // loses its left side first
  site.fields.soil_stress[tile_index(36, 60)] = 0.65f;  // not above the threshold
  AntStore ants;
  BroodStore brood;
  EXPECT_EQ(collapse(site, ants, brood), (std::vector<TilePos>{{33, 60}}));
  EXPECT_EQ(site.tiles[tile_index(15, 40)], M::Tunnel);
  EXPECT_EQ(site.tiles[tile_index(34, 60)], M::Tunnel);
  EXPECT_EQ(site.tiles[tile_index(5, 5)], M::Air);
}

TEST(WetCollapse, PushesAntsBroodAndFoodButNotCorpses) {
  TestGrid g(M::Stone);
  g.rect(10, 40, 12, 42, M::Chamber);
  SharedSite site = site_on(g);
  site.fields.soil_stress[tile_index(11, 41)] = 0.7f;
  AntStore ants;
  const Vec2f on = tile_centre(11, 41);
  // Off-centre on purpose: the expected position is the exact centre of the tile above, so a push
  // snaps the ant instead of shifting it by one tile.
  ants.spawn(on.x + 2.0f, on.y - 1.0f, AntRole::Nurse, BehaviourState::Idle, 0, 100, {});
  ants.spawn(tile_centre(10, 41).x, on.y, AntRole::Nurse, BehaviourState::Idle, 0, 100, {});
  BroodStore brood;
  brood.add(11, 41, false, false, 0.5f, 1, 1);
  site.food.add(11, 41, ItemKind::FoodSeed);
  site.corpses.add(11, 41, 1);
  collapse(site, ants, brood);
  const Vec2f above = tile_centre(11, 40);
  EXPECT_EQ(ants.position[0], above);
  // Both positions must move together, or the ant would still appear to have travelled out of the
  // filled tile.
  EXPECT_EQ(ants.previous_position[0], above);
  EXPECT_EQ(ants.position[1], tile_centre(10, 41));
  EXPECT_EQ(brood.tile[0], (TilePos{11, 40}));
  EXPECT_EQ(site.food.tile[0], (TilePos{11, 40}));
  EXPECT_EQ(site.corpses.tile[0], (TilePos{11, 41}));
}

}  // namespace
}  // namespace velmora::sim

namespace velmora::sim {
namespace {

// A lone tunnel tile at (50, 50) in stone, with the nest window around it.
struct SandScene {
  SandScene() : grid(TileMaterial::Stone) { grid.set(50, 50, TileMaterial::Tunnel); }
  std::vector<SandCollapse> run(AntStore& ants, std::vector<SandCollapse> queue, uint64_t now) {
    // Rebuilt from the grid on each run, so a fill from an earlier run does not carry over.
    site = site_on(grid);
    // The span below points into this list, which must therefore outlive the call.
    const WindowList w = tiles_in_window(50, 50, 554, 312);
    process_sand_collapse(site, ants, queue, now, std::span<const TilePos>(w.begin(), w.end()),
                          scratch);
    return queue;
  }
  test::TestGrid grid;
  SharedSite site;
  CollapseScratch scratch;
};

TEST(SandCollapse, DueEntriesFallOrWaitInQueueOrder) {
  SandScene s;
  AntStore none;
  // The third number is the due time. With now at 11, entries due at 10 and 11 are handled and 12
  // stays.
  const auto left =
      s.run(none, {{50, 50, 11}, {50, 50, 10}, {600, 5, 0}, {3, 3, 0}, {50, 50, 12}}, 11);
  // The first due entry fills the tile; the second finds it filled; off-grid and solid tiles
  // are dropped; the entry not yet due keeps its place.
  EXPECT_EQ(s.site.tiles[tile_index(50, 50)], TileMaterial::Sand);
  EXPECT_EQ(left, (std::vector<SandCollapse>{{50, 50, 12}}));
}

TEST(SandCollapse, AnAntWithNowhereToGoHoldsTheTileOpen) {
  SandScene s;
  AntStore ants;
  const Vec2f on = tile_centre(50, 50);
  ants.spawn(on.x, on.y, AntRole::Nurse, BehaviourState::Idle, 0, 100, {});
  const auto left = s.run(ants, {{50, 50, 10}}, 10);
  EXPECT_EQ(s.site.tiles[tile_index(50, 50)], TileMaterial::Tunnel);
  // Stone on every side leaves no way out, so the entry is put back 14,400 later, at 14,410.
  EXPECT_EQ(left, (std::vector<SandCollapse>{{50, 50, 10 + 14'400}}));
  EXPECT_EQ(ants.position[0], on);

  // Adding the delay here would wrap round to a small number and make the entry due far too early;
  // the time must stay at the maximum.
  const auto late = s.run(ants, {{50, 50, UINT64_MAX}}, UINT64_MAX);
  EXPECT_EQ(late, (std::vector<SandCollapse>{{50, 50, UINT64_MAX}}));
}

}  // namespace
}  // namespace velmora::sim
