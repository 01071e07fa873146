// Time away replayed on a colony alone on its site: how many hours, the brood's and the ants'
// coarse hours, the food brought in at the end, and the draws the hours take.

#include "tick/offline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "long_tests.h"
#include "support/allocation_counter.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/brood_development.h"

namespace velmora::sim {
namespace {

constexpr double HOUR_MS = 60'000.0;  // one offline hour at pace 1
constexpr double DAY_MS = 86'400'000.0;

// The stage thresholds of quickened brood.
constexpr uint32_t QUICK_EGG = 48'096;
constexpr uint32_t QUICK_PUPA = 41'760;

std::vector<const WorldEvent*> events_of(const World& w, WorldEventKind kind) {
  std::vector<const WorldEvent*> out;
  for (const WorldEvent& e : w.events)
    if (e.kind == kind) out.push_back(&e);
  return out;
}

ptrdiff_t index_of(const World& w, WorldEventKind kind) {
  const auto it = std::find_if(w.events.begin(), w.events.end(),
                               [kind](const WorldEvent& e) { return e.kind == kind; });
  return it == w.events.end() ? -1 : it - w.events.begin();
}

TEST(OfflineCatchUp, HoursFromTheElapsedTime) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double INF = std::numeric_limits<double>::infinity();
  struct Case {
    uint64_t pace;
    double ms;
    uint32_t hours;
  };
  std::vector<Case> cases = {
      {1, 0.0, 0},     {1, -HOUR_MS, 0},   {1, NaN, 0},        {1, INF, 0},
      {1, -INF, 0},    {1, 59'999, 0},     {1, HOUR_MS, 1},    {1, 3'600'000, 12},
      {0, HOUR_MS, 1}, {60, 3'599'999, 0}, {60, 3'600'000, 1},
  };
  // Whole days of hours are long replays; the sanitizer build leaves them out.
  if (!velmora::test::SHORT_TESTS) {
    cases.push_back({60, 10 * DAY_MS, 240});
    cases.push_back({60, 2 * 365 * DAY_MS, 8'784});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pace " << c.pace << ", " << c.ms << " ms");
    World w = TestWorld::chamber_and_shaft().build();
    w.site.pace_divisor = c.pace;
    const uint64_t tick = w.site.tick;
    const uint64_t digest = w.state_hash();
    const OfflineReport report = w.catch_up_offline(c.ms);
    EXPECT_EQ(report.hours, c.hours);
    if (c.hours == 0) {
      EXPECT_EQ(report, OfflineReport{});
      EXPECT_EQ(w.state_hash(), digest);
      continue;
    }
    EXPECT_EQ(report.elapsed_ms, static_cast<uint64_t>(c.ms));
    EXPECT_EQ(w.site.tick, tick + uint64_t{c.hours} * 600 * std::max<uint64_t>(c.pace, 1));
  }
}

TEST(OfflineBroodHour, AQueenAloneFeedsTheTenLarvaeNearestInRowOrder) {
  // Row 0 lies five tiles from the laying site (100, 40); rows 1 to 12 lie on it.
  auto t = TestWorld::chamber_and_shaft().brood_at(95, 40, BroodStage::Larva);
  for (int i = 0; i < 12; ++i) t.brood_at(100, 40, BroodStage::Larva);
  const struct {
    const char* what;
    bool worker;
    std::vector<uint8_t> fed;
  } cases[] = {
      {"queen alone", false, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
      {"with a worker", true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = (c.worker ? TestWorld(t).ant_at(101, 41) : t).build();
    offline_hour_brood(w);
    for (size_t i = 0; i < c.fed.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "row " << i);
      EXPECT_EQ(w.brood.fed[i], c.fed[i]);
      // An unfed larva's care debt grows by one every development step.
      EXPECT_EQ(w.brood.care_debt[i], c.fed[i] ? 0u : 600u);
    }
  }
}

TEST(OfflineBroodHour, WinterStopsTheBroodButNotTheYears) {
  for (const bool winter : {false, true}) {
    SCOPED_TRACE(winter ? "winter" : "summer");
    World w = TestWorld::chamber_and_shaft()
                  .ant_at(101, 41)
                  .ant_at(99, 41)
                  .brood_at(99, 41, BroodStage::Egg)
                  .build();
    w.site.clock.winter_override = winter ? WinterOverride::Yes : WinterOverride::No;
    w.brood_pacing = 1;
    w.brood.development[0] = QUICK_EGG - 10;
    w.ants.age[1] = 1'000;
    w.ants.lifespan[1] = 1'500;  // past its span within the hour
    w.ants.age[2] = 1'000;

    const OfflineReport report = w.catch_up_offline(HOUR_MS);
    EXPECT_EQ(report.ant_deaths, 1u);
    ASSERT_EQ(w.ants.size(), 2u);
    EXPECT_EQ(w.ants.age[1], 1'600u) << "the survivor aged an hour";
    const auto died = events_of(w, WorldEventKind::AntDied);
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0]->cause, DeathCause::OldAge);
    EXPECT_EQ(w.brood.stage[0], winter ? BroodStage::Egg : BroodStage::Larva);
    EXPECT_EQ(w.brood.development[0], winter ? QUICK_EGG - 10 : 0u);
  }
}

TEST(OfflineBroodHour, EmergingWorkersDrawTheirLifespansInEmergenceOrder) {
  World w = TestWorld::chamber_and_shaft()
                .brood_at(99, 41, BroodStage::Pupa)
                .brood_at(100, 41, BroodStage::Pupa)
                .brood_at(101, 41, BroodStage::Pupa)
                .build();
  w.brood_pacing = 1;
  for (uint32_t& d : w.brood.development) d = QUICK_PUPA - 1;
  w.brood.alate[1] = 1;  // an alate emerges without a draw
  w.queen_laying.reserve = 0.0f;
  w.granary = 0;  // nothing laid: the brood is exactly the three pupae

  Colony expected = w;
  const uint32_t first = worker_lifespan(expected);
  const uint32_t second = worker_lifespan(expected);

  const OfflineBroodHour hour = offline_hour_brood(w);
  EXPECT_EQ(hour.eggs_laid, 0u);
  EXPECT_EQ(hour.workers_emerged, 2u);
  ASSERT_EQ(w.ants.size(), 3u);
  EXPECT_EQ(w.ants.lifespan[1], first);
  EXPECT_EQ(w.ants.lifespan[2], second);
  EXPECT_EQ(w.rng, expected.rng) << "no other draw";
  EXPECT_EQ(tile_of(w.ants.position[1]), (TilePos{99, 41}));
  EXPECT_EQ(tile_of(w.ants.position[2]), (TilePos{101, 41}));
  EXPECT_EQ(w.alates.size(), 1u);
  EXPECT_EQ(events_of(w, WorldEventKind::WorkerEclosed).size(), 2u);
  EXPECT_TRUE(w.brood.empty());
}

TEST(OfflineBroodHour, AQuietHourAllocatesNothing) {
  World w = TestWorld::chamber_and_shaft().ant_at(101, 41).build();
  for (int i = 0; i < 20; ++i) {
    w.brood.add(99, 41, false, false, 0.5f, 1, w.colony_id);
    w.brood.stage.back() = i % 2 ? BroodStage::Larva : BroodStage::Egg;
  }
  w.queen_laying.reserve = 0.0f;
  w.granary = 0;
  offline_hour_brood(w);  // the work buffers grow once
  velmora::test::AllocationCounter counter;
  offline_hour_brood(w);
  EXPECT_EQ(counter.bytes(), 0u);
}

TEST(OfflineCatchUp, FoodArrivesInTheLastHourUpToTheCapacity) {
  const struct {
    const char* what;
    uint32_t granary;
    uint32_t after;
  } cases[] = {
      {"room for all", 100, 112},
      {"five short of the capacity", 9'994, 9'999},
      {"above the capacity already", 12'000, 12'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft()
                  .ant_at(99, 41, AntRole::Forager)
                  .ant_at(101, 41, AntRole::Forager)
                  .ant_at(100, 41, AntRole::Nurse)
                  .food_at(50, 7)
                  .food_at(52, 7)
                  .build();
    w.granary = c.granary;
    w.queen_laying.reserve = 1.0f;  // the queen takes nothing from the granary
    const uint32_t first = w.site.food.id[0], second = w.site.food.id[1];

    // Two foragers over three hours want 12 units.
    const OfflineReport report = w.catch_up_offline(3 * HOUR_MS);
    EXPECT_EQ(report.hours, 3u);
    EXPECT_EQ(report.food_delivered, 12u);
    EXPECT_EQ(w.food_delivered_total, 12u);
    EXPECT_EQ(w.granary, c.after);
    ASSERT_EQ(w.site.food.size(), 1u);
    EXPECT_EQ(w.site.food.units[0], 8);

    const auto harvested = events_of(w, WorldEventKind::FoodHarvested);
    ASSERT_EQ(harvested.size(), 2u);
    EXPECT_EQ(harvested[0]->item, first);
    EXPECT_EQ(harvested[0]->value, 10u);
    EXPECT_EQ(harvested[0]->value2, 0u);
    EXPECT_EQ(harvested[1]->item, second);
    EXPECT_EQ(harvested[1]->value, 2u);
    EXPECT_EQ(harvested[1]->value2, 8u);
    const auto delivered = events_of(w, WorldEventKind::FoodDelivered);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]->value, 12u);
    EXPECT_EQ(delivered[0]->tick, w.site.tick) << "only in the last hour";
    EXPECT_EQ((TilePos{delivered[0]->x, delivered[0]->y}), w.nest_entrance);
  }
}

TEST(OfflineCatchUp, ALoneQueenDyingEndsTheColony) {
  World w = TestWorld::chamber_and_shaft().build();
  ASSERT_EQ(w.ants.size(), 1u);
  w.ants.age[0] = w.ants.lifespan[0] - 1;
  const OfflineReport report = w.catch_up_offline(2 * HOUR_MS);
  EXPECT_EQ(report.ant_deaths, 1u);
  EXPECT_TRUE(w.ants.empty());
  const ptrdiff_t died = index_of(w, WorldEventKind::QueenDied);
  const ptrdiff_t extinct = index_of(w, WorldEventKind::ColonyExtinct);
  ASSERT_GE(died, 0);
  ASSERT_GE(extinct, 0);
  EXPECT_LT(died, extinct);
  EXPECT_EQ(events_of(w, WorldEventKind::ColonyExtinct).size(), 1u) << "once, not every hour";
}

TEST(OfflineCatchUp, TheSameWorldCatchesUpTheSameWay) {
  const auto colony = [] {
    auto t = TestWorld::chamber_and_shaft().natural_weather().clock_at(12 * 600 + 250);
    for (uint32_t i = 0; i < 6; ++i)
      t.ant_at(99 + i % 3, 41, i % 2 ? AntRole::Forager : AntRole::Nurse);
    for (uint16_t i = 0; i < 6; ++i) t.brood_at(uint16_t(99 + i % 3), 40, BroodStage(i % 3));
    t.food_at(50, 7).food_at(60, 7, ItemKind::FoodInsect);
    World w = t.build();
    w.brood_pacing = 1;
    for (uint32_t& d : w.brood.development) d = 41'000;
    return w;
  };
  World a = colony(), b = colony();
  const OfflineReport ra = a.catch_up_offline(6 * HOUR_MS);
  const OfflineReport rb = b.catch_up_offline(6 * HOUR_MS);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  EXPECT_EQ(test::event_kinds(a), test::event_kinds(b));
  EXPECT_NE(a.state_hash(), colony().state_hash());
  EXPECT_GT(ra.workers_emerged, 0u);
}

// A colony whose grids all move over hours away: wet, dirty tunnels that flood and grow
// microbes, soil at rest in the upper rows and far from it below, hygiene ants, food, ants that
// die of old age (leaving corpses) and brood that emerges on the way.
World busy_colony() {
  auto t = TestWorld::chamber_and_shaft().natural_weather().clock_at(12 * 600 + 250);
  for (uint32_t i = 0; i < 6; ++i) {
    t.ant_at(99 + i % 3, 41, i % 2 ? AntRole::Forager : AntRole::Nurse,
             i < 2 ? BehaviourState::Hygiene : BehaviourState::Idle);
  }
  for (uint16_t i = 0; i < 6; ++i) t.brood_at(uint16_t(99 + i % 3), 40, BroodStage(i % 3));
  t.food_at(50, 7).food_at(60, 7, ItemKind::FoodInsect);
  World w = t.build();
  w.site.pace_divisor = 60;
  w.brood_pacing = 1;
  for (uint32_t& d : w.brood.development) d = 30'000;
  for (uint32_t j = 1; j < w.ants.size(); j += 2) w.ants.age[j] = w.ants.lifespan[j] - 600 * j;
  for (uint32_t y = 8; y < 44; ++y) {
    for (uint32_t x = 96; x < 104; ++x) {
      w.site.moisture[tile_index(x, y)] = 0.8f;
      w.site.fields.organic_load[tile_index(x, y)] = 0.5f;
    }
  }
  FieldGrids& f = w.site.fields;
  for (size_t i = 0; i < GRID_CELLS / 2; ++i)
    f.soil_stress[i] = is_open(w.site.tiles[i]) ? 0.12f : 0.72f;
  return w;
}

TEST(OfflineCatchUp, GridWorkInTheLastHourLeavesTheWorldOfHourByHour) {
  const uint32_t hours = velmora::test::long_test_size<uint32_t>(300, 30);
  World a = busy_colony(), b = busy_colony();
  const double ms = hours * 60.0 * HOUR_MS;
  const OfflineReport ra = a.catch_up_offline(ms);
  const OfflineReport rb = b.catch_up_offline(ms, OfflineGridWork::HourByHour);
  EXPECT_EQ(ra.hours, hours);
  EXPECT_EQ(ra, rb);
  EXPECT_TRUE(a.site.fields == b.site.fields);
  EXPECT_EQ(a.site.flood_counters, b.site.flood_counters);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  EXPECT_EQ(test::event_kinds(a), test::event_kinds(b));
  EXPECT_GT(ra.ant_deaths, 0u);
  EXPECT_NE(a.site.fields.soil_stress, busy_colony().site.fields.soil_stress);
}

}  // namespace
}  // namespace velmora::sim
