/*
 * Checks equal setups by digest, the navigation grids and dig demand, the split of a world into
 * site and colony, list bounds and temperatures. Worlds come from the TestWorld builder, whose
 * chained calls end in build(); tests then change plain fields and call the lookup or rebuild
 * under test. Grid values are step counts from seed tiles at 0, with U where no path arrives. A
 * changed field does not reach the derived grids until a refresh or rebuild, so the order of those
 * calls matters.
 */
#include "world/world.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/distance_reads.h"
#include "support/test_world.h"
#include "world/colony_navigation.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;
using test::at;

using test::U;

// True for a grid without values too, since all_of holds over an empty range.
bool all_unreached(const DistanceGrid& g) {
  return std::all_of(g.values.begin(), g.values.end(), [](uint16_t v) { return v == U; });
}

TEST(TestWorldBuilder, SameSetupSameDigest) {
  // A lambda, so that each call starts from a fresh builder and equal digests can come only from
  // equal setups.
  const auto setup = [] {
    return TestWorld::chamber_and_shaft()
        .ant_at(100, 41)
        .ant_at(99, 41, AntRole::Forager)
        .brood_at(101, 41)
        .food_at(50, 7)
        .clock_just_before_hour();
  };
  EXPECT_EQ(setup().build().state_hash(), setup().build().state_hash());
  EXPECT_NE(setup().build().state_hash(), setup().colony_seed(12).build().state_hash());
}

TEST(TestWorldBuilder, StonesTheGridOutsideTheLiveMap) {
  const World w = TestWorld::layered().map_size(MapSize::Small).build();
  EXPECT_EQ(w.map_width, 277);
  // Column 276 is the last one inside a width of 277, and column 277 the first outside. Column 0
  // is within the width, so the tile at row 156 tests the bound on the height.
  EXPECT_EQ(w.site.tiles[tile_index(276, 0)], M::Air);
  EXPECT_EQ(w.site.tiles[tile_index(277, 0)], M::Stone);
  EXPECT_EQ(w.site.tiles[tile_index(0, 156)], M::Stone);
}

TEST(Navigation, RebuildSeedsTheNestWindowAndTheExposedSurface) {
  const World w = TestWorld::chamber_and_shaft().build();
  // The chamber floor and its centre lie in the 9 x 9 window around the entrance.
  EXPECT_EQ(at(w.home_grid, 100, 41), 0);
  // The window reaches four tiles each way from (100, 40), so it covers rows 36 to 44. Row 35 is
  // the first outside at 1 step, and row 8 is 36 - 8 = 28 steps away.
  EXPECT_EQ(at(w.home_grid, 100, 40), 0);
  // Up the shaft, which leaves the window at row 35, and out onto the ground.
  EXPECT_EQ(at(w.home_grid, 100, 35), 1);
  EXPECT_EQ(at(w.home_grid, 100, 8), 28);
  EXPECT_EQ(at(w.home_grid, 100, 7), 29);
  // As near as (100, 7): a diagonal step leads here straight from (100, 8), 28 + 1 = 29.
  EXPECT_EQ(at(w.home_grid, 101, 7), 29);  // past the shaft's corner
  // Row 7 lies on the ground and row 6 is one step above it: both are seeds. The chamber's
  // floor is reached down the shaft and round the chamber's unclingable middle.
  EXPECT_EQ(at(w.surface_grid, 5, 7), 0);
  EXPECT_EQ(at(w.surface_grid, 5, 6), 0);
  EXPECT_EQ(at(w.surface_grid, 100, 8), 1);
  // Row 8 counts 1, so row 38 at the foot of the shaft counts 31 and this side tile of the chamber
  // 32. The floor's middle is three steps further, at 35.
  EXPECT_EQ(at(w.surface_grid, 99, 39), 32);
  EXPECT_EQ(at(w.surface_grid, 100, 41), 35);
  EXPECT_EQ(at(w.surface_grid, 5, 5), U);  // floating air is not reached
}

TEST(Navigation, EdgeCases) {
  {
    SCOPED_TRACE("a nest deep in the soil has no standable tile in its window");
    const World w = TestWorld::chamber_and_shaft().nest_at(300, 200).build();
    EXPECT_TRUE(all_unreached(w.home_grid));
    // The surface seeds do not depend on the nest, so this grid is still filled.
    EXPECT_EQ(at(w.surface_grid, 5, 7), 0);
  }
  {
    SCOPED_TRACE("a live map of width 0 has no surface seeds and no nest window");
    const World w = TestWorld::chamber_and_shaft().map_dims(0, 312).build();
    EXPECT_TRUE(all_unreached(w.surface_grid));
    EXPECT_TRUE(all_unreached(w.home_grid));
  }
  {
    SCOPED_TRACE("the surface seeds stop at the live map's width");
    World w = TestWorld::chamber_and_shaft().build();
    w.map_width = 50;  // the tiles beyond stay air: only the seeds change
    // build() filled the grids for the earlier width, so they must be computed again.
    w.refresh_navigation_grids();
    EXPECT_EQ(at(w.surface_grid, 49, 7), 0);
    // The width limits the seeds, not the spread: column 50 is reached in one step from column 49.
    EXPECT_EQ(at(w.surface_grid, 50, 7), 1);
  }
}

// The builder places one ant itself, so the cases have 1, 2, 30 and 1 ants. 24 tiles for one ant
// pass sixteen each and give 0; for two they are 12 each, between four and sixteen, giving 0.75.
// Thirty ants at four each come to 120 tiles, and (120 - 24) / 120 = 0.8. The last case differs
// from the first only in its clock.
TEST(Navigation, DigDemandFollowsTheColony) {
  // 24 open underground tiles: 15 of the shaft (rows 24..38) and the 9 of the chamber.
  const struct {
    const char* what;
    int workers;
    uint64_t step;
    float demand;
  } cases[] = {
      {"sixteen per ant", 0, 0, 0.0f},
      {"room for four per ant but not sixteen", 1, 0, 0.75f},
      {"a shortfall beyond 0.75", 29, 0, 0.8f},
      {"an older colony wants more", 0, 14'400, 0.75f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld t = TestWorld::chamber_and_shaft().clock_at(c.step);
    for (int i = 0; i < c.workers; ++i) t.ant_at(100, 41);
    World w = t.build();
    EXPECT_FLOAT_EQ(w.dig_demand, c.demand);
    // A refresh keeps the dig demand even when the colony has changed.
    w.ants.clear();
    w.refresh_navigation_grids();
    EXPECT_FLOAT_EQ(w.dig_demand, c.demand);
    // Unlike the refresh, the full rebuild computes the demand again, and a colony without ants
    // wants nothing.
    w.rebuild_navigation();
    EXPECT_EQ(w.dig_demand, 0.0f);
  }
}

TEST(Navigation, DormantColoniesUseTheirOwnNestAndMap) {
  // The second nest gets an open tile at its entrance, so its empty home grid below is due to its
  // width of 10 and not to solid ground.
  const World w = TestWorld::chamber_and_shaft().tile(300, 8, M::Tunnel).build();
  std::vector<Colony> colonies(2);
  colonies[0].nest_entrance = {100, 40};
  colonies[0].map_width = 554;
  colonies[0].map_height = 312;
  // A marker value: rebuilding these grids must leave the dig demand alone.
  colonies[0].dig_demand = 0.3f;
  colonies[1].nest_entrance = {300, 8};
  colonies[1].map_width = 10;
  colonies[1].map_height = 312;
  rebuild_colony_navigation(colonies, w.site.tiles);
  // With the same nest, size and tiles as the world, the first colony must get the same grids
  // value for value.
  EXPECT_EQ(colonies[0].home_grid.values, w.home_grid.values);
  EXPECT_EQ(colonies[0].surface_grid.values, w.surface_grid.values);
  EXPECT_EQ(colonies[0].dig_demand, 0.3f);
  EXPECT_TRUE(all_unreached(colonies[1].home_grid));  // its window lies outside its map
  EXPECT_EQ(at(colonies[1].surface_grid, 9, 7), 0);
  EXPECT_EQ(at(colonies[1].surface_grid, 10, 7), 1);
}

TEST(WorldRecord, SplitAndAssembleMoveEveryField) {
  World w = TestWorld::chamber_and_shaft().ant_at(100, 41).food_at(5, 7).build();
  // Both fields are compared one by one at the end, so losing them would show even if the digest
  // did not cover them.
  w.storm_seen = 1;
  w.extreme_event_seen = ExtremeEvent::Heat;
  push_event(w.events, 3, WorldEventKind::StormBegan, 100, 40);
  const uint64_t digest = w.state_hash();
  // Buffer addresses taken before the move. A copy would live at another address, so equal
  // pointers afterwards show that the storage itself was handed over.
  const float* trail = w.trail.values.data();
  const TileMaterial* tiles = w.site.tiles.data();

  auto [site, colony] = World::split(std::move(w));
  EXPECT_EQ(colony.trail.values.data(), trail);
  EXPECT_EQ(site.tiles.data(), tiles);
  const World back = World::assemble(std::move(site), std::move(colony));
  EXPECT_EQ(back.trail.values.data(), trail);
  EXPECT_EQ(back.site.tiles.data(), tiles);
  EXPECT_EQ(back.state_hash(), digest);
  EXPECT_EQ(back.storm_seen, 1);
  EXPECT_EQ(back.extreme_event_seen, ExtremeEvent::Heat);
  EXPECT_EQ(back.events.size(), 1u);
  // One ant placed by this test and one by the builder.
  EXPECT_EQ(back.ants.size(), 2u);
}

TEST(WorldRecord, AnEventLogPastItsCapacityTravelsWithItsColony) {
  World w = TestWorld::chamber_and_shaft().build();
  w.events.clear();
  EventPayload p;
  // The payload is also the loop counter, so the nth event carries the value n. After 700 pushes a
  // log with capacity C holds 700 - C + 1 to 700, which gives the value expected at the front.
  for (p.value = 1; p.value <= 700; ++p.value) {
    push_event(w.events, 3, WorldEventKind::FoodPlaced, 1, 2, p);
  }
  // Copied before the world is moved from, as the reference for both halves of the trip.
  EventLog expected = w.events;
  ASSERT_EQ(expected.front().value, 700u - EVENT_LOG_CAPACITY + 1);

  auto [site, colony] = World::split(std::move(w));
  EXPECT_EQ(colony.events, expected);
  World back = World::assemble(std::move(site), std::move(colony));
  EXPECT_EQ(back.events, expected);
  // The same push on both logs shows that the reassembled one still drops its oldest entry at the
  // right moment: the front moves on by one value.
  push_event(back.events, 4, WorldEventKind::StormBegan, 1, 2);
  push_event(expected, 4, WorldEventKind::StormBegan, 1, 2);
  EXPECT_EQ(back.events, expected);
  EXPECT_EQ(back.events.front().value, 700u - EVENT_LOG_CAPACITY + 2);
}

TEST(WorldRecord, ListBounds) {
  ChangedTiles changed;
  changed.assign(std::vector<TilePos>(4'096, TilePos{1, 1}));  // as a large tile brush leaves it
  // A single append must cut the oversized list down to its bound, dropping from the front and
  // keeping the new tile at the back.
  append_changed_tile(changed, {2, 2});
  ASSERT_EQ(changed.size(), CHANGED_TILES_KEPT);
  EXPECT_EQ(changed.back(), (TilePos{2, 2}));
  EXPECT_EQ(changed.front(), (TilePos{1, 1}));

  // The opposite policy to the list above: once full, this one refuses new entries. Columns 0 to
  // 255 stay, and column 256 is turned away.
  std::vector<TilePos> sites;
  for (uint16_t i = 0; i < 257; ++i) add_eclosion_site(sites, {i, 0});
  ASSERT_EQ(sites.size(), ECLOSION_SITES_MAX);
  EXPECT_EQ(sites.back(), (TilePos{255, 0}));  // the 257th is not kept
}

TEST(Temperature, HeatersAndOffsets) {
  // Sandy heath (+2.5) under a heatwave (+5) at step 0; heaters at the nest entrance.
  World w = TestWorld::layered().weather(Weather::Heatwave).build();
  w.site.landscape = Landscape::SandyHeath;
  // The clock's temperatures come without the landscape and weather offsets, which temperature_at
  // adds on top: 2.5 + 5 = 7.5 at the surface.
  const float depth0 = w.site.clock.temperature_at_depth(0);
  const float depth60 = w.site.clock.temperature_at_depth(60);
  const float fade60 = depth_fade(60);
  // Seen from (100, 0), the heater at (95, 5) is five columns and five rows away and still counts,
  // while six in either direction is too far. The cases hold spans into these arrays, so the
  // arrays must outlive the table.
  const TilePos two[] = {{100, 0}, {95, 5}};
  const TilePos far[] = {{106, 0}};
  const TilePos below[] = {{100, 6}};
  // The results are compared exactly, so the expected sums add their terms in a fixed order:
  // depth, then heaters or event, then offsets. Floating-point addition grouped otherwise can
  // differ in the last bit. A real temperature r becomes fade * (r - 15) + 15, so 21 gives fade *
  // 6 + 15.
  const struct {
    const char* what;
    uint16_t x, row;
    std::span<const TilePos> heaters;
    std::optional<float> real;
    ExtremeEvent event_kind;
    float expected;
  } cases[] = {
      {"offsets only", 100, 0, {}, std::nullopt, ExtremeEvent::None, depth0 + 7.5f},
      {"offsets fade with depth",
       100,
       60,
       {},
       std::nullopt,
       ExtremeEvent::None,
       depth60 + fade60 * 7.5f},
      {"two heaters within reach add six", 100, 0, two, std::nullopt, ExtremeEvent::None,
       (depth0 + 6.0f) + 7.5f},
      {"a heater six columns away adds nothing", 100, 0, far, std::nullopt, ExtremeEvent::None,
       depth0 + 7.5f},
      {"a heater six rows away adds nothing", 100, 0, below, std::nullopt, ExtremeEvent::None,
       depth0 + 7.5f},
      {"a real temperature ignores the offsets", 100, 0, {}, 20.0f, ExtremeEvent::None, 20.0f},
      {"a real temperature fades to 15 with depth",
       100,
       60,
       {},
       21.0f,
       ExtremeEvent::None,
       fade60 * 6.0f + 15.0f},
      {"real with a heater", 100, 0, two, 20.0f, ExtremeEvent::None, 26.0f},
      {"a cold event lowers the surface band",
       100,
       23,
       {},
       20.0f,
       ExtremeEvent::Cold,
       depth_fade(23) * 5.0f + 15.0f - 8.0f},
      {"and leaves row 24 alone",
       100,
       24,
       {},
       20.0f,
       ExtremeEvent::Cold,
       depth_fade(24) * 5.0f + 15.0f},
      {"a heat event", 100, 0, {}, std::nullopt, ExtremeEvent::Heat, (depth0 + 8.0f) + 7.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One world serves all the cases, so each sets all three fields and nothing carries over from
    // the case before.
    w.site.real_air_temp = c.real;
    w.site.event_active = c.event_kind != ExtremeEvent::None;
    w.site.event_kind = c.event_kind;
    EXPECT_EQ(w.temperature_at(c.x, c.row, c.heaters), c.expected);
  }
}

TEST(Temperature, SurfaceTemperatureCountsTheColonysHeaters) {
  World w = TestWorld::layered().build();
  const float bare = w.temperature_at(100, 0, std::span<const TilePos>{});
  EXPECT_EQ(w.surface_temperature(), bare);
  // Both stand within a heater's reach, so it is their kind that keeps them from counting.
  w.placed_upgrades = {{100, 3, PlacedUpgradeKind::Feeder},
                       {101, 3, PlacedUpgradeKind::Humidifier}};
  EXPECT_EQ(w.surface_temperature(), bare);
  w.placed_upgrades.push_back({104, 5, PlacedUpgradeKind::Heater});
  w.placed_upgrades.push_back({106, 0, PlacedUpgradeKind::Heater});  // out of reach
  w.placed_upgrades.push_back({96, 0, PlacedUpgradeKind::Heater});
  // Lists the two heaters in reach of (100, 0) and omits the one six columns away.
  const TilePos reaching[] = {{104, 5}, {96, 0}};
  EXPECT_EQ(w.surface_temperature(), w.temperature_at(100, 0, reaching));
  // Two heaters add 3 degrees each. The comparison is approximate because adding 6 to the finished
  // sum may round differently.
  EXPECT_FLOAT_EQ(w.surface_temperature(), bare + 6.0f);
}

}  // namespace
}  // namespace velmora::sim
