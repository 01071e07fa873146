/*
 * Tests the hourly upkeep: colony_hour feeds, waters and wears down the ants and runs placed
 * upgrades, spoil_granary takes damp losses from the store, and site_hour prunes old corpses and
 * spawns surface food. Each test builds a small world, sets the clock to the hour it needs, calls
 * the function directly and checks the stores, counters and event log. The clock matters
 * throughout, since winter, feeders, spoilage and the food draws depend on it. Ant row 0 is the
 * queen, so workers start at row 1.
 */
#include "tick/colony_upkeep.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/tick_phases.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using test::event_kinds;

// Clock steps in one hour; a day is 24 of these, 14,400 steps.
constexpr uint64_t HOUR = 600;

// A colony whose workers all stand in the nest chamber, every crop empty but the queen's.
World hungry_colony(size_t workers) {
  auto t = TestWorld::chamber_and_shaft();
  for (uint32_t i = 0; i < workers; ++i) t.ant_at(99 + i % 3, 41);
  World w = t.build();
  for (size_t r = 1; r < w.ants.size(); ++r) w.ants.crop[r] = 0;
  // Hour 5 is an ordinary hour: odd, so feeders stay idle, and not one of the two that count for
  // hunger in winter.
  w.site.clock.tick = 5 * HOUR;
  return w;
}

// In winter only hours 0 and 12 use up food. A counted hour takes one unit from the crop, and
// since the crop is still not empty it also clears the starving count; an uncounted hour leaves
// both as they were.
TEST(ColonyHour, WinterCountsOnlyTwoHoursADay) {
  const struct {
    uint64_t hour;
    bool winter;
    bool counted;
  } cases[] = {
      {5, false, true}, {5, true, false}, {0, true, true}, {12, true, true}, {13, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "hour " << c.hour << (c.winter ? " winter" : ""));
    World w = hungry_colony(1);
    w.ants.crop[1] = 3;
    w.ants.starving_ticks[1] = 1'200;
    w.ants.hydration[1] = 0.5f;
    w.site.clock.tick = c.hour * HOUR;
    if (c.winter) w.site.clock.winter_override = WinterOverride::Yes;
    colony_hour(w);
    EXPECT_EQ(w.ants.crop[1], c.counted ? 2 : 3);
    EXPECT_EQ(w.ants.starving_ticks[1], c.counted ? 0u : 1'200u);
    // Thirst counts every hour.
    EXPECT_FLOAT_EQ(w.ants.hydration[1], 0.445f);
  }
}

// With the granary empty and the queen's reserve below the 0.1 a meal costs, the worker cannot
// eat. The two stresses take 0.002 each and hunger 0.012, so health falls from 1 to 0.984.
TEST(ColonyHour, HungerCostsHealthAndCountsTowardsStarving) {
  World w = hungry_colony(1);
  w.granary = 0;
  w.queen_laying.reserve = 0.05f;
  const size_t i = tile_index(99, 41);
  w.site.fields.oxygen[i] = 0.15f;  // 0.1 short: 0.002 stress
  w.site.fields.carbon_dioxide[i] = 0.0f;
  w.site.fields.temperature[i] = 0.0f;
  w.site.fields.soil_stress[i] = 10.0f;  // capped at 0.002
  w.site.fields.organic_load[i] = 0.0f;
  w.site.fields.microbial_pressure[i] = 0.0f;
  colony_hour(w);
  EXPECT_EQ(w.ants.starving_ticks[1], 600u);
  EXPECT_FLOAT_EQ(w.ants.energy[1], 1.0f - 0.004f);
  EXPECT_FLOAT_EQ(w.ants.health[1], 1.0f - 0.012f - 0.004f);
  EXPECT_EQ(w.ants.crop[1], 0);
  EXPECT_FLOAT_EQ(w.queen_laying.reserve, 0.05f);
  // The starving count is kept in clock steps, so each hungry hour adds 600 and a second one
  // brings it to 1,200.
  colony_hour(w);
  EXPECT_EQ(w.ants.starving_ticks[1], 1'200u);
}

// Workers eat in row order. One granary unit fills a crop to 10, and once the granary is empty a
// meal takes 0.1 from the queen's reserve, here 0.35 down to 0.25. At 0.09 the reserve is left
// untouched, so no partial meal is given.
TEST(ColonyHour, MealsFromTheGranaryThenTheQueensReserve) {
  const struct {
    const char* what;
    float reserve, reserve_after;
    uint8_t second_crop;
  } cases[] = {
      {"the granary's last unit feeds the lower row, the reserve the next", 0.35f, 0.25f, 10},
      {"a reserve short of a meal feeds nobody", 0.09f, 0.09f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = hungry_colony(2);
    w.granary = 1;
    w.queen_laying.reserve = c.reserve;
    colony_hour(w);
    EXPECT_EQ(w.granary, 0u);
    EXPECT_FLOAT_EQ(w.queen_laying.reserve, c.reserve_after);
    EXPECT_EQ(w.ants.crop[1], 10);
    EXPECT_EQ(w.ants.crop[2], c.second_crop);
    EXPECT_EQ(w.ants.starving_ticks[1], 0u);
    EXPECT_EQ(w.ants.starving_ticks[2], c.second_crop == 0 ? 600u : 0u);
  }
  // A crop that empties this hour is refilled in the same hour: no hungry hour is counted.
  World w = hungry_colony(1);
  w.ants.crop[1] = 1;
  w.granary = 5;
  colony_hour(w);
  EXPECT_EQ(w.ants.crop[1], 10);
  EXPECT_EQ(w.ants.starving_ticks[1], 0u);
}

// What a forager is doing can matter more than where it is: one heading home eats even fifty
// columns out. A searching forager has to be near the entrance, and a wandering one has to be
// resting underground.
TEST(ColonyHour, AForagerEatsOnlyAtTheNest) {
  const struct {
    const char* what;
    uint32_t x, y;
    BehaviourState state;
    uint32_t rest;
    bool eats;
  } cases[] = {
      {"searching ten tiles away on the surface", 110, 7, BehaviourState::SurfaceSearch, 0, false},
      {"searching three tiles from the entrance", 103, 38, BehaviourState::SurfaceSearch, 0, true},
      {"heading home far out", 150, 7, BehaviourState::ReturnHome, 0, true},
      {"laden far out", 150, 7, BehaviourState::ReturnHomeLaden, 0, true},
      {"brood work underground", 100, 30, BehaviourState::FindBrood, 0, true},
      {"wandering underground", 100, 30, BehaviourState::Wander, 0, false},
      {"resting underground", 100, 30, BehaviourState::Wander, 5, true},
      {"resting on the surface", 150, 7, BehaviourState::Wander, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().ant_at(c.x, c.y, AntRole::Forager, c.state).build();
    w.site.clock.tick = 5 * HOUR;
    w.ants.crop[1] = 0;
    w.ants.rest_ticks[1] = c.rest;
    colony_hour(w);
    EXPECT_EQ(w.ants.crop[1], c.eats ? 10 : 0);
  }
}

// An hour without water costs 0.055 hydration, or 0.0825 in a heatwave. Only on reaching 0 does
// the ant lose health, 0.045 or 0.0675, and add 600 to its dehydrated count; above 0 the count
// just holds at 300. Drinking gives a net 0.24 up to a cap of 1 and clears the count, but a visit
// is recorded only if the ant was not already full.
TEST(ColonyHour, ThirstAndDrinking) {
  const struct {
    const char* what;
    uint32_t x, y;
    Weather weather;
    float moisture;
    float hydration;
    float hydration_after, health_after;
    uint32_t dehydrated_after;
    uint64_t visits;
  } cases[] = {
      {"dry", 99, 41, Weather::Clear, 0.0f, 0.5f, 0.445f, 1.0f, 300, 0},
      {"dry to nothing", 99, 41, Weather::Clear, 0.0f, 0.05f, 0.0f, 0.955f, 900, 0},
      {"heatwave", 99, 41, Weather::Heatwave, 0.0f, 0.5f, 0.4175f, 1.0f, 300, 0},
      {"heatwave at nothing", 99, 41, Weather::Heatwave, 0.0f, 0.0f, 0.0f, 0.9325f, 900, 0},
      {"damp soil", 99, 41, Weather::Clear, 0.32f, 0.5f, 0.74f, 1.0f, 0, 1},
      {"rain on the surface", 60, 7, Weather::Rain, 0.0f, 0.9f, 1.0f, 1.0f, 0, 1},
      {"rain does not reach underground", 99, 41, Weather::Rain, 0.0f, 0.5f, 0.445f, 1.0f, 300, 0},
      {"beside water", 120, 41, Weather::Clear, 0.0f, 0.5f, 0.74f, 1.0f, 0, 1},
      {"already full still stops the count", 120, 41, Weather::Clear, 0.0f, 1.0f, 1.0f, 1.0f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The small chamber puts open water right beside the ant at (120, 41), away from the shaft, so
    // the cases at (99, 41) cannot drink from it.
    World w = TestWorld::chamber_and_shaft()
                  .fill(119, 40, 3, 3, TileMaterial::Chamber)
                  .tile(121, 41, TileMaterial::Water)
                  .weather(c.weather)
                  .ant_at(c.x, c.y)
                  .build();
    w.site.clock.tick = 5 * HOUR;
    w.site.moisture[tile_index(c.x, c.y)] = c.moisture;
    w.ants.hydration[1] = c.hydration;
    // Starting at 300 tells the three outcomes apart: cleared to 0, held at 300, or raised to 900.
    w.ants.dehydrated_ticks[1] = 300;
    colony_hour(w);
    EXPECT_FLOAT_EQ(w.ants.hydration[1], c.hydration_after);
    EXPECT_FLOAT_EQ(w.ants.health[1], c.health_after);
    EXPECT_EQ(w.ants.dehydrated_ticks[1], c.dehydrated_after);
    EXPECT_EQ(w.ants.drinking_visits[1], c.visits);
    EXPECT_EQ(w.drinking_visits_total, c.visits);
  }
}

// The square reaches five tiles each way from (100, 40), corners included, and the sixth tile
// stays dry. The gain shrinks as the soil gets wetter: dry soil rises by 0.3, soil at 0.2 by only
// 0.2.
TEST(ColonyHour, HumidifiersMoistenTheirSquare) {
  World w = TestWorld::chamber_and_shaft().build();
  w.placed_upgrades.push_back(PlacedUpgrade{100, 40, PlacedUpgradeKind::Humidifier});
  w.site.moisture[tile_index(104, 44)] = 0.2f;
  colony_hour(w);
  EXPECT_FLOAT_EQ(w.site.moisture[tile_index(95, 35)], 0.3f);
  EXPECT_FLOAT_EQ(w.site.moisture[tile_index(105, 45)], 0.3f);
  EXPECT_FLOAT_EQ(w.site.moisture[tile_index(104, 44)], 0.4f);
  EXPECT_EQ(w.site.moisture[tile_index(106, 40)], 0.0f);
  EXPECT_EQ(w.site.moisture[tile_index(100, 34)], 0.0f);
}

TEST(ColonyHour, FeedersDropOnEvenHoursWithOneDraw) {
  World w = TestWorld::chamber_and_shaft().build();
  // Surface tiles (x, 7) from 54 to 66 stand on the grass; those under it are solid.
  w.placed_upgrades.push_back(PlacedUpgrade{60, 5, PlacedUpgradeKind::Feeder});
  w.site.food.add(60, 7, ItemKind::FoodSeed);
  // On an odd hour the feeder must not touch the generator even though it drops nothing, or every
  // later draw would shift.
  w.site.clock.tick = 3 * HOUR;
  ColonyRng before = w.rng;
  colony_hour(w);
  EXPECT_EQ(w.rng, before);
  EXPECT_EQ(w.site.food.size(), 1u);

  w.site.clock.tick = 4 * HOUR;
  colony_hour(w);
  // Advancing the copy once and finding it equal to the world's generator shows that the drop used
  // a single draw. The draw is cut to 32 bits before the remainder, which changes the tile chosen.
  const uint32_t low = static_cast<uint32_t>(before.next_u64());
  EXPECT_EQ(w.rng, before);
  // Row 7 from column 54 to 66, less the occupied (60, 7): 12 candidates in row order.
  const uint32_t k = low % 12;
  // The occupied column 60 is missing from the candidates, so picks from 6 on move one to the
  // right: k = 5 gives column 59 and k = 6 gives 61.
  const TilePos expected{static_cast<uint16_t>(54 + k + (k >= 6 ? 1 : 0)), 7};
  ASSERT_EQ(w.site.food.size(), 2u);
  EXPECT_EQ(w.site.food.tile[1], expected);
  EXPECT_EQ(w.site.food.kind[1], ItemKind::FoodSeed);
}

// Spoilage starts at moisture 0.72. A soaked nest loses 20 of 1,000, and winter cuts that to a
// quarter, 5. A store of 10 still loses a whole unit outside winter, while in winter a small loss
// can come to 0. The event is logged whenever the nest is damp and the store is not empty, even if
// nothing was lost.
TEST(GranarySpoilage, ADampNestSpoilsItsStore) {
  const struct {
    const char* what;
    uint32_t granary;
    float moisture;
    bool winter;
    uint32_t spoiled;
    bool logged;
  } cases[] = {
      {"small store, just damp", 10, 0.72f, false, 1, true},
      {"wet nest", 1'000, 1.0f, false, 20, true},
      {"wet nest in winter", 1'000, 1.0f, true, 5, true},
      {"just damp in winter rounds to nothing", 1'000, 0.72f, true, 0, true},
      {"a dry nest", 1'000, 0.71f, false, 0, false},
      {"an empty store", 0, 1.0f, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().build();
    w.site.moisture.assign(GRID_CELLS, c.moisture);
    w.granary = c.granary;
    w.site.clock.tick = 14'400;
    if (c.winter) w.site.clock.winter_override = WinterOverride::Yes;
    spoil_granary(w);
    EXPECT_EQ(w.granary, c.granary - c.spoiled);
    EXPECT_EQ(w.food_spoiled_total, c.spoiled);
    if (c.logged) {
      ASSERT_EQ(event_kinds(w), (std::vector{WorldEventKind::FoodSpoiled}));
      EXPECT_EQ(w.events[0].colony, std::optional<uint32_t>(w.colony_id));
      EXPECT_EQ((TilePos{w.events[0].x, w.events[0].y}), w.nest_entrance);
    } else {
      EXPECT_TRUE(w.events.empty());
    }
  }
  // At clock 0 nothing spoils however wet the nest is, so a new colony keeps its whole founding
  // store.
  World first_tick = TestWorld::chamber_and_shaft().build();
  first_tick.site.moisture.assign(GRID_CELLS, 1.0f);
  spoil_granary(first_tick);
  EXPECT_EQ(first_tick.granary, FOUNDING_GRANARY);
  EXPECT_TRUE(first_tick.events.empty());
}

// A corpse goes once its age reaches 28,800, two days. Ants refer to corpses by row, so when the
// row at age 40,000 is removed, the carrier of row 3 has to be moved to row 2; the ids stay with
// their corpses and next_id does not go back.
TEST(CorpsePruning, OldCorpsesGoUnlessCarried) {
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).ant_at(101, 41).build();
  // Surface food is switched off so that this hour's spawn adds nothing while the corpses are
  // being checked.
  w.site.surface_food = 0;
  CorpseStore& c = w.site.corpses;
  for (uint16_t x = 10; x < 15; ++x) c.add(x, 7, 1);
  c.age = {28'800, 28'799, 40'000, 28'800, 5};
  w.ants.carrying_corpse[1] = 3;  // old but carried: kept, and now at row 2
  w.ants.carrying_corpse[2] = 0;  // held by an ant, so kept too
  site_hour(w);
  EXPECT_EQ(c.tile, (std::vector<TilePos>{{10, 7}, {11, 7}, {13, 7}, {14, 7}}));
  EXPECT_EQ(c.id, (std::vector<uint32_t>{0, 1, 3, 4}));
  EXPECT_EQ(c.age, (std::vector<uint32_t>{28'800, 28'799, 28'800, 5}));
  EXPECT_EQ(c.next_id, 5u);
  EXPECT_EQ(w.ants.carrying_corpse[1], std::optional<uint64_t>(2));
  EXPECT_EQ(w.ants.carrying_corpse[2], std::optional<uint64_t>(0));
  EXPECT_TRUE(c.has_equal_columns());

  // A carrier of a pruned row, or of a row beyond the corpses, lets go.
  w.ants.carrying_corpse[1] = 9;
  // With both carriers gone, the two corpses aged exactly 28,800 lose their protection. The one at
  // 28,799 stays, which also shows that site_hour does not age corpses itself.
  w.ants.carrying_corpse[2] = std::nullopt;
  site_hour(w);
  EXPECT_EQ(c.tile, (std::vector<TilePos>{{11, 7}, {14, 7}}));
  EXPECT_EQ(w.ants.carrying_corpse[1], std::nullopt);
}

// The draws come from the site's keyed generator, not the colony's, so the same hour and attempt
// always give the same column and kind. With one entrance in a meadow the target is 30 items, and
// here an attempt fails only by hitting a tile that already holds food.
TEST(SurfaceFood, AttemptsDrawTheirColumnsByKey) {
  World w = TestWorld::layered().build();
  w.site.landscape = Landscape::Meadow;
  w.site.clock.tick = 7 * HOUR;
  const TilePos entrance{100, 40};
  const SurfaceFoodReport r = spawn_surface_food(w.site, {&entrance, 1}, w.map_width);
  // Every column of the banded ground has a clinging surface tile on row 7.
  EXPECT_EQ(r.target, 30u);
  EXPECT_EQ(r.placed + r.occupied, r.attempts);
  EXPECT_EQ(r.placed, 30u);
  ASSERT_EQ(w.site.food.size(), 30u);
  for (uint64_t j = 1; j <= 2; ++j) {
    SCOPED_TRACE(j);
    // Attempts count from 1 and use two keys each, one for the column and one for the kind, with
    // the hour shifted clear of them. In hour 7 the first attempt uses 28,674 and 28,675.
    const uint64_t u = 2 * j + (uint64_t{7} << 12);
    const uint32_t r1 = static_cast<uint32_t>(w.site.keyed_random(0x0A11B13E5EEDC0DEull, u));
    const uint32_t r2 = static_cast<uint32_t>(w.site.keyed_random(0x0A11B13E5EEDC0DEull, u + 1));
    // The window is 111 columns wide and centred on the entrance, columns 45 to 155 here. One draw
    // in six makes an insect.
    EXPECT_EQ(w.site.food.tile[j - 1], (TilePos{static_cast<uint16_t>(100 + r1 % 111 - 55), 7}));
    EXPECT_EQ(w.site.food.kind[j - 1], r2 % 6 == 0 ? ItemKind::FoodInsect : ItemKind::FoodSeed);
  }
}

// The limit of 140 counts all food on the site, so 139 items leave room for one however high the
// target. Rain, wind and a cold snap stop the spawn, while a heatwave does not.
TEST(SurfaceFood, LimitsAndWeather) {
  const struct {
    const char* what;
    size_t items;
    Weather weather;
    uint8_t switch_on;
    uint32_t placed;
  } cases[] = {
      {"139 items leave room for one", 139, Weather::Clear, 1, 1},
      {"140 items are the limit", 140, Weather::Clear, 1, 0},
      {"rain", 0, Weather::Rain, 1, 0},
      {"wind", 0, Weather::Wind, 1, 0},
      {"cold snap", 0, Weather::ColdSnap, 1, 0},
      {"heatwave", 0, Weather::Heatwave, 1, 30},
      {"switched off", 0, Weather::Clear, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::layered().weather(c.weather).build();
    w.site.landscape = Landscape::Meadow;
    w.site.surface_food = c.switch_on;
    // These items lie on row 30, well below the surface at row 7, so they use up the limit without
    // blocking any tile the spawn could choose.
    for (size_t i = 0; i < c.items; ++i)
      w.site.food.add(static_cast<uint16_t>(i), 30, ItemKind::FoodSeed);
    const TilePos entrance{100, 40};
    const SurfaceFoodReport r = spawn_surface_food(w.site, {&entrance, 1}, w.map_width);
    EXPECT_EQ(r.placed, c.placed);
    EXPECT_EQ(w.site.food.size(), c.items + c.placed);
  }
  World w = TestWorld::layered().build();
  const TilePos entrance{100, 40};
  // With a map width of 0 or no entrance there is no column to choose, and the report comes back
  // empty.
  EXPECT_EQ(spawn_surface_food(w.site, {&entrance, 1}, 0), SurfaceFoodReport{});
  EXPECT_EQ(spawn_surface_food(w.site, {}, w.map_width), SurfaceFoodReport{});
}

TEST(SurfaceFood, CountsColumnsWithoutSurfaceAndTilesThatCannotHold) {
  // Open sky down to row 23 left of the entrance's column: no surface there.
  World w = TestWorld::layered().fill(0, 0, 100, 24, TileMaterial::Air).build();
  w.site.landscape = Landscape::Meadow;
  const TilePos entrance{100, 40};
  // Of the 111 columns in the window, 45 to 99 have no surface and 100 to 155 do, so about half
  // the attempts miss. They go on until all 30 are placed, and each attempt ends in exactly one of
  // the four counts.
  const SurfaceFoodReport r = spawn_surface_food(w.site, {&entrance, 1}, w.map_width);
  EXPECT_GT(r.no_surface, 0u);
  EXPECT_EQ(r.attempts, r.placed + r.no_surface + r.rejected + r.occupied);
  EXPECT_EQ(r.placed, 30u);
  // A window on the map's left edge clamps to column 0.
  World edge = TestWorld::layered().build();
  // The window would begin at column -52. Checking the upper end is enough, because a column that
  // wrapped below zero would turn up as a very large x.
  const TilePos corner{3, 40};
  spawn_surface_food(edge.site, {&corner, 1}, edge.map_width);
  for (const TilePos& t : edge.site.food.tile) EXPECT_LE(t.x, 3 + 55);
}

// The event gives the number placed in value and the food now on the site in value2. It is logged
// even at the 140 limit, where no attempts are made and the extra counts stay 0.
TEST(SiteHour, LogsTheSpawnAlsoWhenNothingWasPlaced) {
  World w = TestWorld::layered().build();
  for (uint16_t i = 0; i < 140; ++i) w.site.food.add(i, 30, ItemKind::FoodSeed);
  site_hour(w);
  ASSERT_EQ(event_kinds(w), (std::vector{WorldEventKind::AmbientFoodCycle}));
  const WorldEvent& e = w.events[0];
  EXPECT_EQ(e.value, 0u);
  EXPECT_EQ(e.value2, 140u);
  EXPECT_EQ(e.extra, (std::array<uint32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(e.colony, std::optional<uint32_t>(w.colony_id));
  EXPECT_EQ((TilePos{e.x, e.y}), w.nest_entrance);

  World v = TestWorld::layered().build();
  v.site.landscape = Landscape::Meadow;
  site_hour(v);
  EXPECT_EQ(v.events[0].value, 30u);
  EXPECT_EQ(v.events[0].value2, 30u);
  // On unbroken ground, placements and extra[3] together account for the whole of extra[0], as
  // placed and occupied do for attempts in the spawn report.
  EXPECT_EQ(v.events[0].extra[0], v.events[0].value + v.events[0].extra[3]);
}

}  // namespace
}  // namespace velmora::sim
