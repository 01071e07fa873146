#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "long_tests.h"
#include "setup/terrain.h"
#include "support/allocation_counter.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/tick_phases.h"
#include "world/pheromone.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using test::event_kinds;
using test::run_ticks;
using test::set_time;
using test::tick_checked;

// Worker k of a TestWorld (the queen is row 0).

// Every ant resting, so that none walks off during a test of the tick's own phases.
void keep_ants_still(World& w) {
  std::fill(w.ants.rest_ticks.begin(), w.ants.rest_ticks.end(), 1'000u);
}

TEST(TickGates, SiteTickAndClockAdvance) {
  const struct {
    const char* what;
    uint64_t site, clock, pace;
    bool owns_clock;
    uint64_t site_after, clock_after;
  } cases[] = {
      {"pace 1", 10, 10, 1, true, 11, 11},
      {"pace 60, a calendar step", 120, 2, 60, true, 121, 3},
      {"pace 60, between steps", 121, 3, 60, true, 122, 3},
      {"pace 0 counts as 1", 10, 10, 0, true, 11, 11},
      {"the scheduler owns the clock", 10, 10, 1, false, 10, 10},
      {"the site tick saturates", UINT64_MAX, 5, 1, true, UINT64_MAX, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().build();
    set_time(w, c.site, c.clock, c.pace);
    tick_checked(w, c.owns_clock, true);
    EXPECT_EQ(w.site.tick, c.site_after);
    EXPECT_EQ(w.site.clock.tick, c.clock_after);
  }
}

TEST(TickGates, HourlyPhaseRunsWhenTheClockReachesTheHour) {
  const struct {
    const char* what;
    uint64_t site, clock, pace;
    bool owns_clock, hourly;
  } cases[] = {
      {"pace 1: site tick 599 takes the clock to 600", 599, 599, 1, true, true},
      {"pace 1: one tick earlier", 598, 598, 1, true, false},
      {"pace 60: the calendar step reaching 600", 300, 599, 60, true, true},
      {"pace 60: the next world tick", 301, 600, 60, true, false},
      {"scheduler already moved the clock to 600", 600, 600, 1, false, true},
      {"scheduler's clock short of the hour", 599, 599, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().build();
    set_time(w, c.site, c.clock, c.pace);
    test::spoil_home_grid(w);
    tick_checked(w, c.owns_clock, true);
    EXPECT_EQ(test::home_grid_refilled(w), c.hourly);
  }
}

TEST(TickGates, DayBoundaryAtPaceSixty) {
  World w = TestWorld::chamber_and_shaft().build();
  test::just_before_step(w, STEPS_PER_DAY, 60);
  test::spoil_home_grid(w);
  tick_checked(w, true, true);
  EXPECT_EQ(w.site.clock.tick, STEPS_PER_DAY);
  EXPECT_TRUE(test::home_grid_refilled(w));
  test::spoil_home_grid(w);
  run_ticks(w, 59);  // between calendar steps the clock and the hourly phase hold still
  EXPECT_EQ(w.site.clock.tick, STEPS_PER_DAY);
  EXPECT_EQ(w.site.tick, 60 * STEPS_PER_DAY);
  EXPECT_FALSE(test::home_grid_refilled(w));
}

TEST(TickGates, HourlyWeatherActsOnSiteTicksOnTheHour) {
  // An override of Wind sets the site's wind only when the hourly weather acts.
  const struct {
    uint64_t site, pace;
    bool owns_clock, acts;
  } cases[] = {
      {0, 1, true, true},     {600, 1, true, true},    {599, 1, true, false},
      {1200, 1, true, true},  {36000, 60, true, true}, {36001, 60, true, false},
      {600, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "site tick " << c.site << " pace " << c.pace);
    World w = TestWorld::chamber_and_shaft().weather(Weather::Wind).build();
    set_time(w, c.site, c.site / c.pace, c.pace);
    w.site.wind = 0.0f;
    tick_checked(w, c.owns_clock, true);
    EXPECT_EQ(w.site.wind != 0.0f, c.acts);
  }
}

TEST(TickGates, WithoutTheSiteTheSitesUpkeepIsLeftAlone) {
  for (const bool owns_site : {false, true}) {
    SCOPED_TRACE(owns_site);
    auto t = TestWorld::chamber_and_shaft().food_at(50, 7);
    for (int i = 0; i < 5; ++i) t.ant_at(99, 41);
    World w = t.build();
    keep_ants_still(w);
    w.site.food.claimant[0] = 3;
    w.site.corpses.add(99, 41, 1);
    w.site.corpses.carried[0] = 1;
    w.site.corpses.age[0] = 10;
    w.current_positions.clear();
    tick_checked(w, true, owns_site);
    EXPECT_EQ(w.site.food.claimant[0].has_value(), !owns_site);
    EXPECT_EQ(w.site.corpses.carried[0], owns_site ? 0 : 1);
    EXPECT_EQ(tile_of(w.ants.position[worker(4)]) == (TilePos{99, 41}), !owns_site);
    EXPECT_EQ(w.current_positions.size(), owns_site ? 2 * w.ants.size() : 0u);
  }
}

TEST(TickPheromones, NestScentDecayAndDiffusionInTheTick) {
  World w = TestWorld::chamber_and_shaft().clock_at(1).build();
  const size_t nest = tile_index(100, 40), trail = tile_index(200, 100);
  w.trail.values.set(trail, 1.0f);
  tick_checked(w, true, true);  // site tick 1: decay and deposit only
  EXPECT_EQ(w.nest.values[nest], 0.05f);
  EXPECT_EQ(w.trail.values[trail], TRAIL_DECAY);
  EXPECT_EQ(w.trail.values[trail + 1], 0.0f);
  run_ticks(w, 3);  // site ticks 2..4
  w.trail.values.set(trail, 1.0f);
  tick_checked(w, true, true);  // site tick 5: the decayed cell spreads
  EXPECT_FLOAT_EQ(w.trail.values[trail], TRAIL_DECAY * 0.95f);
  EXPECT_FLOAT_EQ(w.trail.values[trail + 1], TRAIL_DECAY * 0.0125f);
  EXPECT_FLOAT_EQ(w.trail.values[trail - MAP_WIDTH], TRAIL_DECAY * 0.0125f);
  EXPECT_LE(w.nest.values[nest], 8.0f);
}

TEST(TickPheromones, NestCellNeverPassesTheCap) {
  World w = TestWorld::chamber_and_shaft().clock_at(1).build();
  w.nest.values.set(tile_index(100, 40), 7.99f);
  run_ticks(w, 3);
  EXPECT_EQ(w.nest.values[tile_index(100, 40)], 8.0f);
}

TEST(TickPheromones, RainWashesTheSurfaceBandWhateverTheFlags) {
  World w = TestWorld::chamber_and_shaft().weather(Weather::Rain).clock_at(1).build();
  w.site.wind = 0.0f;
  w.trail.values.set(tile_index(40, 23), 7.3f);
  w.trail.values.set(tile_index(40, 24), 7.3f);
  tick_checked(w, false, false);
  EXPECT_EQ(w.trail.values[tile_index(40, 23)], 7.3f * (0.4f * TRAIL_DECAY));
  EXPECT_EQ(w.trail.values[tile_index(40, 24)], 7.3f * TRAIL_DECAY);
}

// The first seed from `seed` on whose natural weather changes at the start of 6-hour period k.
uint64_t seed_with_weather_change(uint64_t k, uint64_t seed = 1) {
  for (;; ++seed) {
    SimClock c;
    c.tick = k * STEPS_PER_WEATHER_PERIOD - 1;
    const Weather before = natural_weather(seed, landscape_from_seed(seed), c);
    c.tick += 1;
    if (natural_weather(seed, landscape_from_seed(seed), c) != before) return seed;
  }
}

// The weather and season events of the log: the boundaries below are also calendar hours, whose
// upkeep logs its own events.
std::vector<WorldEvent> calendar_events(const World& w) {
  std::vector<WorldEvent> out;
  for (const WorldEvent& e : w.events) {
    if (e.kind >= WorldEventKind::WeatherClear && e.kind <= WorldEventKind::SeasonWinter) {
      out.push_back(e);
    }
  }
  return out;
}

TEST(TickEvents, WeatherChangeIsLoggedWithItsSequence) {
  const uint64_t seed = seed_with_weather_change(5);
  const uint64_t t = 5 * STEPS_PER_WEATHER_PERIOD - 1;
  World w = TestWorld::chamber_and_shaft().world_seed(seed).natural_weather().clock_at(t).build();
  SimClock after = w.site.clock;
  after.tick += 1;
  const Weather w1 = natural_weather(seed, w.site.landscape, after);
  tick_checked(w, true, true);
  const std::vector<WorldEvent> logged = calendar_events(w);
  ASSERT_EQ(logged.size(), 1u);
  const WorldEvent& e = logged[0];
  EXPECT_EQ(e.kind, weather_event_kind(w1));
  EXPECT_EQ(e.seq, t * 65'536 + 1);
  EXPECT_EQ(e.tick, t);
  EXPECT_EQ(e.colony, std::optional<uint32_t>(w.colony_id));
  EXPECT_EQ((TilePos{e.x, e.y}), w.nest_entrance);

  // An override holds the weather: the same boundary logs nothing.
  World held = TestWorld::chamber_and_shaft().world_seed(seed).clock_at(t).build();
  tick_checked(held, true, true);
  EXPECT_TRUE(calendar_events(held).empty());
  // Nor does a tick whose scheduler runs the environment.
  World scheduled =
      TestWorld::chamber_and_shaft().world_seed(seed).natural_weather().clock_at(t).build();
  tick_checked(scheduled, false, true);
  EXPECT_TRUE(calendar_events(scheduled).empty());
}

TEST(TickEvents, WeatherBeforeSeasonOnTheSameTick) {
  const uint64_t k = STEPS_PER_SEASON / STEPS_PER_WEATHER_PERIOD;  // summer begins
  const uint64_t seed = seed_with_weather_change(k);
  const uint64_t t = STEPS_PER_SEASON - 1;
  World w = TestWorld::chamber_and_shaft().world_seed(seed).natural_weather().clock_at(t).build();
  tick_checked(w, true, true);
  const std::vector<WorldEvent> logged = calendar_events(w);
  ASSERT_EQ(logged.size(), 2u);
  // The weather of the clock the tick moved to.
  EXPECT_EQ(logged[0].kind,
            weather_event_kind(natural_weather(seed, w.site.landscape, w.site.clock)));
  EXPECT_EQ(logged[1].kind, WorldEventKind::SeasonSummer);
  EXPECT_EQ(logged[0].seq, t * 65'536 + 1);
  EXPECT_EQ(logged[1].seq, t * 65'536 + 2);
}

TEST(TickCommands, DigMarksFollowTheSkipRules) {
  World w = TestWorld::chamber_and_shaft().tile(60, 30, TileMaterial::Water).build();
  const size_t grass = tile_index(50, 10);
  w.dig_marks[tile_index(70, 30)] = 1;  // a mark the count does not know about
  const PendingTileCommand commands[] = {
      {0, 50, 10, TileCommandKind::SetDigMark},      // Grass: set
      {0, 50, 10, TileCommandKind::SetDigMark},      // already set
      {0, 50, 3, TileCommandKind::SetDigMark},       // Air
      {0, 100, 20, TileCommandKind::SetDigMark},     // Tunnel
      {0, 100, 40, TileCommandKind::SetDigMark},     // Chamber
      {0, 60, 30, TileCommandKind::SetDigMark},      // Water
      {0, 600, 30, TileCommandKind::SetDigMark},     // outside the map
      {0, 50, 200, TileCommandKind::SetDigMark},     // Subsoil: set
      {0, 51, 10, TileCommandKind::ClearDigMark},    // not set
      {0, 50, 200, TileCommandKind::ClearDigMark},   // cleared
      {0, 70, 30, TileCommandKind::ClearDigMark},    // cleared; the count stays at 1
      {0, 52, 10, static_cast<TileCommandKind>(9)},  // unknown kind
  };
  w.pending_tile_commands.assign(std::begin(commands), std::end(commands));
  tick_checked(w, true, true);
  EXPECT_TRUE(w.pending_tile_commands.empty());
  EXPECT_EQ(w.dig_marks[grass], 1);
  EXPECT_EQ(w.dig_marks[tile_index(50, 200)], 0);
  EXPECT_EQ(w.dig_marks[tile_index(70, 30)], 0);
  EXPECT_EQ(w.dig_mark_count, 0u);
  size_t set = 0;
  for (uint8_t m : w.dig_marks) set += m;
  EXPECT_EQ(set, 1u);

  w.pending_tile_commands.push_back({0, 50, 10, TileCommandKind::ClearDigMark});
  w.pending_tile_commands.push_back({0, 50, 11, TileCommandKind::SetDigMark});
  tick_checked(w, true, true);
  EXPECT_EQ(w.dig_mark_count, 1u);
  EXPECT_EQ(w.dig_marks[tile_index(50, 11)], 1);
}

TEST(TickCommands, FoodCommandsPlaceOrAreRejected) {
  World w = TestWorld::chamber_and_shaft().build();
  test::first_chamber_seen(w);
  w.pending_tile_commands = {
      {1, 50, 7, TileCommandKind::PlaceFood},    // an insect, above the grass
      {0, 51, 7, TileCommandKind::PlaceFood},    // a seed
      {1, 100, 24, TileCommandKind::PlaceFood},  // underground
  };
  tick_checked(w, true, true);
  EXPECT_TRUE(w.pending_tile_commands.empty());
  ASSERT_EQ(w.site.food.size(), 2u);
  EXPECT_EQ(w.site.food.kind[0], ItemKind::FoodInsect);
  EXPECT_EQ(w.site.food.kind[1], ItemKind::FoodSeed);
  EXPECT_EQ(event_kinds(w), (std::vector{WorldEventKind::FoodPlaced, WorldEventKind::FoodPlaced,
                                         WorldEventKind::FoodPlacementRejected}));
  EXPECT_EQ(w.events[0].value, 40u);
  EXPECT_EQ(w.events[1].value2, 10u);
  EXPECT_EQ((TilePos{w.events[2].x, w.events[2].y}), (TilePos{100, 24}));
}

TEST(TickRelief, FloodedBroodAndTheFifthAntMove) {
  auto t = TestWorld::chamber_and_shaft().brood_at(99, 41).brood_at(99, 41);
  for (int i = 0; i < 5; ++i) t.ant_at(101, 39);
  World w = t.build();
  keep_ants_still(w);
  w.site.flood_flags[tile_index(99, 41)] = 1;
  tick_checked(w, false, true);
  // Up from the flooded corner is the chamber's dry west side, with room for both.
  EXPECT_EQ(w.brood.tile[0], (TilePos{99, 40}));
  EXPECT_EQ(w.brood.tile[1], (TilePos{99, 40}));
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(tile_of(w.ants.position[worker(k)]), (TilePos{101, 39}));
  // Up is soil, so left: the chamber's middle top tile.
  EXPECT_EQ(tile_of(w.ants.position[worker(4)]), (TilePos{100, 39}));
}

// Ants on the surface, away from the queen, for the memory phase.
struct MemoryScene {
  MemoryScene() {
    auto t = TestWorld::chamber_and_shaft().tile(30, 7, TileMaterial::Water);
    t.ant_at(40, 7).ant_at(39, 7).ant_at(39, 7).ant_at(31, 7).ant_at(30, 7).ant_at(31, 6);
    w = t.build();
  }
  World w;
  AntStore& ants() { return w.ants; }
};

TEST(TickMemories, FoodMemoryPassesToTheFirstAntOfANeighbouringTile) {
  const struct {
    const char* what;
    uint8_t crop;
    uint32_t giver_ticks, receiver_ticks;
    bool passes;
  } cases[] = {
      {"fresher memory passes", 10, 100, 0, true},
      {"empty crop", 0, 100, 0, false},
      {"forgotten before sharing", 10, 1, 0, false},
      {"receiver knows fresher", 10, 100, 200, false},
      {"receiver's equal memory stays", 10, 100, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryScene s;
    AntStore& a = s.ants();
    const size_t giver = worker(0), receiver = worker(1), second = worker(2);
    a.crop[giver] = c.crop;
    a.food_memory[giver] = TilePos{70, 7};
    a.food_memory_ticks[giver] = c.giver_ticks;
    a.food_memory[receiver] = TilePos{5, 5};
    a.food_memory_ticks[receiver] = c.receiver_ticks;
    a.crop[receiver] = 0;  // so that it passes nothing back
    age_and_share_memories(s.w);
    const uint32_t passed = c.giver_ticks - 1;
    EXPECT_EQ((a.food_memory[receiver] == TilePos{70, 7}), c.passes);
    if (c.passes) {
      EXPECT_EQ(a.food_memory_ticks[receiver], passed);
      ASSERT_EQ(s.w.food_memory_transfers.size(), 1u);
      const FoodMemoryTransfer& f = s.w.food_memory_transfers[0];
      EXPECT_EQ(f.giver, a.handle[giver]);
      EXPECT_EQ(f.receiver, a.handle[receiver]);
      EXPECT_EQ(f.tile, (TilePos{70, 7}));
      EXPECT_EQ(f.freshness, passed);
    } else {
      EXPECT_TRUE(s.w.food_memory_transfers.empty());
    }
    // Only the lowest-row ant of a tile receives.
    EXPECT_FALSE(a.food_memory[second].has_value());
  }
}

TEST(TickMemories, WaterIsSeenAndPassedToThirstyAnts) {
  const struct {
    const char* what;
    float hydration;
    bool takes;
  } cases[] = {{"thirsty", 0.69f, true}, {"watered enough", 0.7f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryScene s;
    AntStore& a = s.ants();
    const size_t beside = worker(3), on = worker(4), above_beside = worker(5);
    a.hydration[above_beside] = c.hydration;
    age_and_share_memories(s.w);
    EXPECT_EQ(a.water_memory[beside], (TilePos{30, 7}));
    EXPECT_EQ(a.water_memory_ticks[beside], 600u);
    EXPECT_EQ(a.water_memory[on], (TilePos{30, 7}));
    // (31, 6) sees no water itself; its neighbours offer what they saw this tick.
    EXPECT_EQ(a.water_memory[above_beside].has_value(), c.takes);
    if (c.takes) {
      EXPECT_EQ(a.water_memory_ticks[above_beside], 600u);
    }
  }
}

// A tunnel from the chamber's lower right corner out to (110, 41); the nest window covers
// columns 96 to 104.
TestWorld with_side_tunnel() {
  return TestWorld::chamber_and_shaft().fill(102, 41, 9, 1, TileMaterial::Tunnel);
}

TEST(TickCollapse, SandFallsAtItsDeadlineAndMovesTheAntOnIt) {
  World w = with_side_tunnel().ant_at(103, 41).clock_at(999).build();
  keep_ants_still(w);
  w.sand_collapse_queue = {{103, 41, 1'000}, {104, 41, 1'001}};
  tick_checked(w, true, true);
  EXPECT_EQ(w.site.tiles[tile_index(103, 41)], TileMaterial::Sand);
  EXPECT_EQ(w.site.tiles[tile_index(104, 41)], TileMaterial::Tunnel);
  EXPECT_EQ(w.sand_collapse_queue, (std::vector<SandCollapse>{{104, 41, 1'001}}));
  EXPECT_THAT(w.changed_tiles, testing::ElementsAre(TilePos{103, 41}));
  const Vec2f moved = w.ants.position[worker(0)];
  EXPECT_EQ(moved, tile_centre(102, 41));  // up and down are rock, left is reachable
  EXPECT_EQ(w.ants.previous_position[worker(0)], moved);
}

TEST(TickCollapse, SandThatWouldStrandAnAntWaitsADay) {
  World w = with_side_tunnel().ant_at(110, 41).clock_at(999).build();
  w.sand_collapse_queue = {{106, 41, 1'000}};
  tick_checked(w, true, true);
  EXPECT_EQ(w.site.tiles[tile_index(106, 41)], TileMaterial::Tunnel);
  EXPECT_EQ(w.sand_collapse_queue, (std::vector<SandCollapse>{{106, 41, 1'000 + 14'400}}));
  EXPECT_TRUE(w.changed_tiles.empty());
}

TEST(TickCollapse, SandDeadlineCountsCalendarSteps) {
  World w = with_side_tunnel().build();
  set_time(w, 60 * 999 + 1, 1'000, 60);
  w.sand_collapse_queue = {{106, 41, 1'001}};
  tick_checked(w, true, true);  // not a calendar step: the clock stays at 1,000
  EXPECT_EQ(w.site.tiles[tile_index(106, 41)], TileMaterial::Tunnel);
  set_time(w, 60 * 1'000, 1'000, 60);
  tick_checked(w, true, true);
  EXPECT_EQ(w.site.tiles[tile_index(106, 41)], TileMaterial::Sand);
}

TEST(TickCollapse, WetChamberCollapsesOnceWithItsMilestone) {
  World w = TestWorld::chamber_and_shaft().fill(200, 60, 5, 5, TileMaterial::Chamber).build();
  test::first_chamber_seen(w);
  set_time(w, 128, 128);
  w.site.fields.soil_stress[tile_index(202, 62)] = 0.66f;
  w.changed_tiles.assign(std::vector<TilePos>(512, TilePos{1, 1}));
  w.changed_tiles.front() = TilePos{9, 9};
  test::spoil_home_grid(w);
  const uint32_t points = w.observation_points;
  // The scheduler runs the environment, so the field grids hold still for the test.
  tick_checked(w, false, true);
  EXPECT_EQ(w.site.tiles[tile_index(202, 62)], TileMaterial::Subsoil);
  EXPECT_EQ(event_kinds(w), (std::vector{WorldEventKind::StructuralCollapse}));
  EXPECT_EQ((TilePos{w.events[0].x, w.events[0].y}), (TilePos{202, 62}));
  EXPECT_EQ(w.observation_points, points + 10);
  EXPECT_EQ(w.changed_tiles.size(), 512u);
  EXPECT_EQ(w.changed_tiles.back(), (TilePos{202, 62}));
  EXPECT_NE(w.changed_tiles.front(), (TilePos{9, 9}));
  EXPECT_TRUE(test::home_grid_refilled(w));

  // The next wet collapse is logged only as a changed tile.
  w.site.fields.soil_stress[tile_index(201, 61)] = 0.9f;
  set_time(w, 192, 192);
  tick_checked(w, false, true);
  EXPECT_EQ(w.site.tiles[tile_index(201, 61)], TileMaterial::Subsoil);
  EXPECT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.observation_points, points + 10);
}

TEST(TickCollapse, WetCollapseOnlyEverySixtyFourTicksAndPointsOnlyWhenEarned) {
  World w = TestWorld::chamber_and_shaft().fill(200, 60, 5, 5, TileMaterial::Chamber).build();
  test::first_chamber_seen(w);
  w.earns_points = 0;
  w.site.fields.soil_stress[tile_index(202, 62)] = 0.66f;
  set_time(w, 65, 65);
  tick_checked(w, false, true);
  EXPECT_EQ(w.site.tiles[tile_index(202, 62)], TileMaterial::Chamber);
  set_time(w, 64, 64);
  tick_checked(w, false, true);
  EXPECT_EQ(w.site.tiles[tile_index(202, 62)], TileMaterial::Subsoil);
  EXPECT_EQ(event_kinds(w), (std::vector{WorldEventKind::StructuralCollapse}));
  EXPECT_EQ(w.observation_points, 0u);
}

TestWorld busy_tick_colony() {
  auto t = TestWorld::chamber_and_shaft().natural_weather().world_seed(3);
  for (uint32_t i = 0; i < 12; ++i) t.ant_at(99 + i % 3, 39 + (i / 3) % 3);
  for (uint16_t i = 0; i < 6; ++i) t.brood_at(static_cast<uint16_t>(99 + i % 3), 41);
  t.food_at(50, 7).food_at(60, 7, ItemKind::FoodInsect);
  return t;
}

TEST(TickDeterminism, SameWorldSameDigest) {
  // From tick 0, a day and an hour boundary; the short run still reaches the next hour.
  const uint64_t ticks = velmora::test::long_test_size<uint64_t>(2'000, STEPS_PER_HOUR + 100);
  World a = busy_tick_colony().build();
  World b = busy_tick_colony().build();
  a.trail.values.set(tile_index(100, 7), 4.0f);
  b.trail.values.set(tile_index(100, 7), 4.0f);
  run_ticks(a, ticks);
  run_ticks(b, ticks);
  EXPECT_EQ(a.site.tick, ticks);
  EXPECT_EQ(a.state_hash(), b.state_hash());
}

TEST(TickCost, ASettledTickAllocatesNothing) {
  World w = busy_tick_colony().clock_at(1).build();
  run_ticks(w, 10);
  ::velmora::test::AllocationCounter counter;
  run_ticks(w, 20);
  EXPECT_EQ(counter.bytes(), 0u);
}

TEST(TickCost, ATickThatChangesNoTileCountsNoRegions) {
  World w = busy_tick_colony().clock_at(1).build();
  run_ticks(w, 2);
  const std::vector<TileMaterial> tiles = w.site.tiles;
  const uint64_t walks = w.tick_scratch.regions.walks;
  const uint64_t regions = w.most_open_regions;
  run_ticks(w, 20);
  ASSERT_EQ(w.site.tiles, tiles);
  EXPECT_EQ(w.tick_scratch.regions.walks, walks);

  // A new chamber of nine tiles is counted on the next tick.
  for (uint32_t y = 60; y < 63; ++y) {
    for (uint32_t x = 200; x < 203; ++x) w.site.tiles[tile_index(x, y)] = TileMaterial::Chamber;
  }
  w.tick(true, true);
  EXPECT_EQ(w.tick_scratch.regions.walks, walks + 1);
  EXPECT_EQ(w.most_open_regions, regions + 1);
}

}  // namespace
}  // namespace velmora::sim

namespace velmora::sim {
namespace {

using test::just_before_step;
using test::run_ticks;

// A colony with something of every hourly and daily concern: hungry workers, a feeder on the
// surface, a humidifier, a corpse, and brood of every stage with quickened pacing.
TestWorld living_colony() {
  auto t = TestWorld::chamber_and_shaft().world_seed(5).colony_seed(21);
  for (uint32_t i = 0; i < 9; ++i) t.ant_at(99 + i % 3, 39 + (i / 3) % 3);
  t.brood_at(99, 41, BroodStage::Egg).brood_at(100, 41, BroodStage::Larva);
  t.brood_at(101, 41, BroodStage::Pupa).brood_at(101, 40, BroodStage::Pupa);
  return t;
}

void make_living(World& w) {
  w.site.landscape = Landscape::Meadow;
  w.site.real_air_temp = 25.0f;
  w.brood_pacing = 1;
  w.placed_upgrades.push_back(PlacedUpgrade{60, 5, PlacedUpgradeKind::Feeder});
  w.placed_upgrades.push_back(PlacedUpgrade{100, 42, PlacedUpgradeKind::Humidifier});
  w.site.corpses.add(20, 7, 1);
  for (size_t r = 1; r < w.ants.size(); r += 2) w.ants.crop[r] = 0;
}

// Pupae that complete on the next calendar step.
void pupae_due(World& w) {
  for (size_t i = 0; i < w.brood.size(); ++i) {
    if (w.brood.stage[i] == BroodStage::Pupa) w.brood.development[i] = 41'759;
  }
}

TEST(TickColonyLife, HourlyAndBroodDrawsInOrder) {
  World w = TestWorld::chamber_and_shaft()
                .brood_at(99, 41, BroodStage::Pupa)
                .brood_at(100, 41, BroodStage::Pupa)
                .brood_at(101, 41, BroodStage::Pupa)
                .build();
  w.site.real_air_temp = 25.0f;
  w.placed_upgrades.push_back(PlacedUpgrade{100, 200, PlacedUpgradeKind::Feeder});  // no candidate
  w.placed_upgrades.push_back(PlacedUpgrade{60, 5, PlacedUpgradeKind::Feeder});
  for (uint32_t& d : w.brood.development) d = 208'799;
  set_time(w, 2 * 600, 2 * 600);

  ColonyRng expected = w.rng;
  queen_hour(w);
  colony_hour(w);
  run_brood_block(w);
  const uint64_t feeder = expected.next_u64();
  ASSERT_EQ(w.ants.size(), 4u);
  for (size_t r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    const uint64_t k = 90 + expected.next_u64() % 21;
    EXPECT_EQ(w.ants.lifespan[r], 6'254'640 * k / 100);
  }
  EXPECT_EQ(w.rng, expected);
  EXPECT_EQ(w.site.food.tile.back().x, 54 + static_cast<uint32_t>(feeder) % 13);

  // An odd hour feeds nothing and draws nothing.
  set_time(w, 3 * 600, 3 * 600);
  colony_hour(w);
  EXPECT_EQ(w.rng, expected);
}

TEST(TickColonyLife, SameColonySameDigestAcrossADay) {
  const auto run = [] {
    World w = living_colony().build();
    make_living(w);
    pupae_due(w);
    just_before_step(w, 14'400);
    run_ticks(w, test::COLONY_RUN_TICKS);
    return w;
  };
  const World a = run();
  const World b = run();
  EXPECT_EQ(a.state_hash(), b.state_hash());
  EXPECT_GT(a.workers_eclosed, 0u);
  EXPECT_FALSE(a.events.empty());
}

// Room in every store and list for what a day brings, as a colony that has lived a while has.
void settle_capacities(World& w) {
#define VELMORA_RESERVE(type, name, ...) store.name.reserve(256);
  {
    auto& store = w.site.food;
    VELMORA_FOOD_COLUMNS(VELMORA_RESERVE)
  }
  {
    auto& store = w.site.corpses;
    VELMORA_CORPSE_COLUMNS(VELMORA_RESERVE)
  }
  {
    auto& store = w.brood;
    VELMORA_BROOD_COLUMNS(VELMORA_RESERVE)
  }
  {
    auto& store = w.ants;
    VELMORA_ANT_COLUMNS(VELMORA_RESERVE)
  }
#undef VELMORA_RESERVE
  w.events.reserve(EVENT_LOG_CAPACITY);
  w.eclosion_sites.reserve(ECLOSION_SITES_MAX);
}

TEST(TickColonyLife, ASettledDayBoundaryAllocatesNothing) {
  auto t = living_colony();
  t.brood_at(99, 40, BroodStage::Pupa);  // kept back for the measured day
  World w = t.build();
  make_living(w);
  settle_capacities(w);
  w.brood.development[4] = 41'759;  // the last pupa completes on the first day
  w.brood.development[2] = 41'759;
  // Two days grow the tick's own lists: the first with an emergence, the second with the
  // population that emergence left.
  for (uint64_t day = 1; day <= 2; ++day) {
    just_before_step(w, day * 14'400);
    run_ticks(w, 3);
  }
  pupae_due(w);
  // Eggs laid so far leave the laying tile one to a tile: a tile crowded past eight is the
  // crowding pass's business, not this test's.
  for (size_t i = 0; i < w.brood.size(); ++i) {
    w.brood.tile[i] =
        TilePos{static_cast<uint16_t>(60 + i % 40), static_cast<uint16_t>(41 + i / 40)};
  }
  const uint64_t eclosed = w.workers_eclosed;
  just_before_step(w, 3 * 14'400);
  {
    // The tick that reaches the day, and with it the hour.
    ::velmora::test::AllocationCounter counter;
    w.tick(true, true);
    EXPECT_EQ(counter.bytes(), 0u);
  }
  EXPECT_GT(w.workers_eclosed, eclosed);
}

}  // namespace
}  // namespace velmora::sim
