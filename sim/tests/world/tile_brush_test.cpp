// The player painting tiles: the refusals in order, and what a painted rectangle clears,
// records and rebuilds.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "support/test_world.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

// An empty text stands for success, so one string comparison covers both outcomes, and a failed
// check prints the refusal's own words.
std::string_view refusal(const Result<Unit, InterventionRefusal>& r) {
  return r ? std::string_view{} : describe(r.error());
}

TEST(TileBrush, RefusalsComeInOrderAndChangeNothing) {
  // An ant in the chamber at (101, 41), brood at (99, 41), food and a predator on the grass, a
  // heater at (120, 50).
  World w = TestWorld::chamber_and_shaft().ant_at(101, 41).brood_at(99, 41).food_at(60, 7).build();
  // The predator and the heater are added to the finished world before any digest is taken, so
  // they belong to the state that each refusal must leave alone.
  w.site.predators.add(80, 7, PredatorKind::GroundBeetle);
  w.placed_upgrades.push_back({120, 50, PlacedUpgradeKind::Heater});
  const struct {
    const char* what;
    // Two opposite corners, both included and in either order: x from 200 to 264 is 65 columns,
    // and 65 x 64 = 4160 is over the limit of 4096. The case that covers the whole grid is also
    // too large, yet reports the bounds, which shows that they are checked before the area.
    uint16_t x0, y0, x1, y1;
    TileMaterial material;
    std::string_view text;
  } cases[] = {
      {"past the right edge", 550, 30, 554, 31, TileMaterial::Tunnel,
       "tile brush extends outside this world"},
      {"the whole grid and more", 0, 0, 554, 311, TileMaterial::Tunnel,
       "tile brush extends outside this world"},
      {"65 x 64", 200, 100, 264, 163, TileMaterial::Tunnel, "tile brush area exceeds 4096 tiles"},
      {"64 x 65, corners swapped", 263, 164, 200, 100, TileMaterial::Tunnel,
       "tile brush area exceeds 4096 tiles"},
      {"over a heater, even with an open material", 110, 45, 130, 55, TileMaterial::Tunnel,
       "an installed upgrade occupies the tile brush area"},
      {"stone over an ant", 101, 41, 101, 41, TileMaterial::Stone,
       "a living or carried entity occupies the tile brush area"},
      {"clay over brood", 98, 40, 99, 41, TileMaterial::Clay,
       "a living or carried entity occupies the tile brush area"},
      {"water over food", 60, 7, 60, 7, TileMaterial::Water,
       "a living or carried entity occupies the tile brush area"},
      {"grass over a predator", 75, 6, 85, 7, TileMaterial::Grass,
       "a living or carried entity occupies the tile brush area"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t digest = w.state_hash();
    // The length of the change list is compared separately, so a stray entry shows up whether or
    // not the digest covers the list.
    const size_t changed = w.changed_tiles.size();
    EXPECT_EQ(refusal(w.apply_tile_brush(c.x0, c.y0, c.x1, c.y1, c.material)), c.text);
    EXPECT_EQ(w.state_hash(), digest);
    EXPECT_EQ(w.changed_tiles.size(), changed);
  }
  // Open ground may be painted under anything that lives.
  EXPECT_EQ(refusal(w.apply_tile_brush(101, 41, 101, 41, TileMaterial::Tunnel)), "");
  EXPECT_EQ(w.site.tiles[tile_index(101, 41)], TileMaterial::Tunnel);
}

TEST(TileBrush, A64By64BrushPaintsClearsAndRecords) {
  World w = TestWorld::chamber_and_shaft().build();
  // Corners given bottom-right first: the rectangle is (300, 100)-(363, 163).
  const uint16_t x0 = 363, y0 = 163, x1 = 300, y1 = 100;
  // Ten old entries stand in front, so the brush's own records must begin at index 10 and the old
  // ones must survive.
  w.changed_tiles.assign(std::vector<TilePos>(10, TilePos{1, 1}));
  for (TilePos t : {TilePos{300, 100}, TilePos{363, 163}, TilePos{330, 120}, TilePos{299, 100},
                    TilePos{364, 163}}) {
    // Three marks lie inside the rectangle, at two opposite corners and in the interior. The other
    // two sit one column outside it, to the left and to the right, to catch an edge that is off by
    // one.
    w.dig_marks[tile_index(t.x, t.y)] = 1;
  }
  // Deliberately not the true count of five. Subtracting the three cleared marks would give 96;
  // the 2 expected below is reached only by counting the marks that remain.
  w.dig_mark_count = 99;
  w.site.flood_flags[tile_index(310, 110)] = 1;
  w.site.flood_counters[tile_index(310, 110)] = 5;
  // The second and fourth entries lie inside the rectangle and must go; the other three must stay
  // in their order, including the one just past the right edge.
  w.sand_collapse_queue = {{10, 30, 1}, {310, 110, 2}, {20, 30, 3}, {363, 163, 4}, {364, 163, 5}};

  ASSERT_EQ(refusal(w.apply_tile_brush(x0, y0, x1, y1, TileMaterial::Tunnel)), "");

  ASSERT_EQ(w.changed_tiles.size(), 10u + 4'096u) << "the brush does not trim the list";
  EXPECT_EQ(w.changed_tiles[10], (TilePos{300, 100}));
  EXPECT_EQ(w.changed_tiles[11], (TilePos{301, 100})) << "row by row";
  // Each painted row adds 64 records, so the second row starts 64 entries after the first.
  EXPECT_EQ(w.changed_tiles[10 + 64], (TilePos{300, 101}));
  EXPECT_EQ(w.changed_tiles.back(), (TilePos{363, 163}));
  for (uint32_t y = 100; y <= 163; ++y) {
    for (uint32_t x = 300; x <= 363; ++x) {
      ASSERT_EQ(w.site.tiles[tile_index(x, y)], TileMaterial::Tunnel) << x << "," << y;
      ASSERT_EQ(w.dig_marks[tile_index(x, y)], 0);
    }
  }
  EXPECT_EQ(w.dig_mark_count, 2u) << "the marks outside the rectangle remain";
  // An open material clears both the flood flag and its counter; painting water, tested below,
  // keeps them.
  EXPECT_EQ(w.site.flood_flags[tile_index(310, 110)], 0);
  EXPECT_EQ(w.site.flood_counters[tile_index(310, 110)], 0u);
  const std::vector<SandCollapse> kept = {{10, 30, 1}, {20, 30, 3}, {364, 163, 5}};
  EXPECT_EQ(w.sand_collapse_queue, kept);
}

TEST(TileBrush, WaterKeepsTheFloodState) {
  World w = TestWorld::chamber_and_shaft().build();
  const size_t i = tile_index(310, 110);
  w.site.flood_flags[i] = 1;
  w.site.flood_counters[i] = 5;
  // The rectangle is 11 x 11 tiles with the flooded tile at its centre, so the state is kept on a
  // tile that really was painted.
  ASSERT_EQ(refusal(w.apply_tile_brush(305, 105, 315, 115, TileMaterial::Water)), "");
  EXPECT_EQ(w.site.tiles[i], TileMaterial::Water);
  EXPECT_EQ(w.site.flood_flags[i], 1);
  EXPECT_EQ(w.site.flood_counters[i], 5u);
}

TEST(TileBrush, NavigationFollowsThePaint) {
  World w = TestWorld::chamber_and_shaft().build();
  const size_t nest = tile_index(w.nest_entrance.x, w.nest_entrance.y);
  // Without this the final check could pass on a nest that was cut off from the start.
  ASSERT_NE(w.surface_grid.values[nest], DistanceGrid::UNREACHED);
  // Filling the shaft shuts the nest off from the surface.
  ASSERT_EQ(refusal(w.apply_tile_brush(100, 8, 100, 20, TileMaterial::Stone)), "");
  // Read straight after the brush with no tick between, so the distances must be rebuilt within
  // the call.
  EXPECT_EQ(w.surface_grid.values[nest], DistanceGrid::UNREACHED);
}

}  // namespace
}  // namespace velmora::sim
