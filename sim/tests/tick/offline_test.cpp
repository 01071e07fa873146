// Time away replayed on a colony alone on its site: how many hours, the brood's and the ants'
// coarse hours, the food brought in at the end, and the draws the hours take.

#include "tick/offline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "long_tests.h"
#include "numeric.h"
#include "support/allocation_counter.h"
#include "support/float_bits.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/brood_development.h"

namespace velmora::sim {
namespace {

using test::same_bits;

// At pace 60 an hour takes 60 times as long, 3,600,000 ms, which is why the tests on busy_colony
// multiply by 60.
constexpr double HOUR_MS = 60'000.0;  // one offline hour at pace 1
constexpr double DAY_MS = 86'400'000.0;

// The stage thresholds of quickened brood.
constexpr uint32_t QUICK_EGG = 48'096;
// The tests set development just short of these values, so that a stage ends within the replayed
// time.
constexpr uint32_t QUICK_PUPA = 41'760;

// The pointers lead into w.events, so they hold only until that list changes or the world goes
// away.
std::vector<const WorldEvent*> events_of(const World& w, WorldEventKind kind) {
  std::vector<const WorldEvent*> out;
  for (const WorldEvent& e : w.events)
    if (e.kind == kind) out.push_back(&e);
  return out;
}

// Gives -1 when no such event exists. Check for that before comparing two positions, since -1
// would pass as "earlier".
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
  // Time that is negative, NaN or infinite counts as no hours, a part hour is dropped (59,999 ms
  // gives 0), and pace 0 acts like pace 1. The hours are also capped: 3,600,000 ms at pace 1 hold
  // 60 hours, but 12 are replayed.
  std::vector<Case> cases = {
      {1, 0.0, 0},     {1, -HOUR_MS, 0},   {1, NaN, 0},        {1, INF, 0},
      {1, -INF, 0},    {1, 59'999, 0},     {1, HOUR_MS, 1},    {1, 3'600'000, 12},
      {0, HOUR_MS, 1}, {60, 3'599'999, 0}, {60, 3'600'000, 1},
  };
  // Whole days of hours are long replays; the sanitizer build leaves them out.
  if (!velmora::test::SHORT_TESTS) {
    cases.push_back({60, 10 * DAY_MS, 240});
    // 730 days at pace 60 hold 17,520 hours; the cap there is 8,784, or 366 days of 24. The ten
    // days above stay below it and give all 240.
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
      // With no hour to replay the call must leave the world untouched, down to its digest, and
      // return an empty report.
      EXPECT_EQ(report, OfflineReport{});
      EXPECT_EQ(w.state_hash(), digest);
      continue;
    }
    // The report keeps the full time away even where the hours were capped: 3,600,000 ms beside 12
    // hours.
    EXPECT_EQ(report.elapsed_ms, static_cast<uint64_t>(c.ms));
    // An hour moves the site's tick by 600 times the pace: 7,200 for twelve hours at pace 1,
    // 36,000 for one hour at pace 60. The max covers pace 0.
    EXPECT_EQ(w.site.tick, tick + uint64_t{c.hours} * 600 * std::max<uint64_t>(c.pace, 1));
  }
}

TEST(OfflineBroodHour, AQueenAloneFeedsTheTenLarvaeNearestInRowOrder) {
  // Row 0 lies five tiles from the laying site (100, 40); rows 1 to 12 lie on it.
  auto t = TestWorld::chamber_and_shaft().brood_at(95, 40, BroodStage::Larva);
  // Twelve larvae tie for nearest and only ten get fed, so row order decides: rows 1 to 10 eat, 11
  // and 12 do not. Row 0 comes first in the store but is farther away, which shows that distance
  // goes before row.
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
    // The worker is added to a copy of the builder, so t itself stays a colony with the queen
    // alone.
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
    // Ten steps short of hatching, well within the hour's 600. In summer the egg becomes a larva
    // whose development is expected at 0, so the rest of the hour is not credited to the new
    // stage.
    w.brood.development[0] = QUICK_EGG - 10;
    // Row 0 is the queen; rows 1 and 2 are the workers. Row 1 would reach 1,600, past its span of
    // 1,500, and dies in both seasons.
    w.ants.age[1] = 1'000;
    w.ants.lifespan[1] = 1'500;  // past its span within the hour
    w.ants.age[2] = 1'000;

    const OfflineReport report = w.catch_up_offline(HOUR_MS);
    EXPECT_EQ(report.ant_deaths, 1u);
    ASSERT_EQ(w.ants.size(), 2u);
    // The dead ant's row is filled by the survivor, so it is found in row 1 with 1,000 + 600.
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
  // One step short, so all three pupae emerge in the same hour and only their row order can set
  // the order of the draws.
  for (uint32_t& d : w.brood.development) d = QUICK_PUPA - 1;
  w.brood.alate[1] = 1;  // an alate emerges without a draw
  w.queen_laying.reserve = 0.0f;
  w.granary = 0;  // nothing laid: the brood is exactly the three pupae

  // Drawing from a copy foretells the two lifespans without moving w's own random state, which
  // must end up equal to the copy's.
  Colony expected = w;
  const uint32_t first = worker_lifespan(expected);
  const uint32_t second = worker_lifespan(expected);

  const OfflineBroodHour hour = offline_hour_brood(w);
  EXPECT_EQ(hour.eggs_laid, 0u);
  EXPECT_EQ(hour.workers_emerged, 2u);
  ASSERT_EQ(w.ants.size(), 3u);
  // Row 0 is the queen. The workers follow in brood order, from pupa 0 and pupa 2; the alate
  // between them goes to its own store.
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
  // With no reserve and an empty granary no egg is laid, so the stores have no reason to grow
  // during the measured hour.
  w.queen_laying.reserve = 0.0f;
  w.granary = 0;
  offline_hour_brood(w);  // the work buffers grow once
  // The counter must start after the first hour, or it would also count the buffers' one growth.
  velmora::test::AllocationCounter counter;
  offline_hour_brood(w);
  EXPECT_EQ(counter.bytes(), 0u);
}

TEST(OfflineCatchUp, FoodArrivesInTheLastHourUpToTheCapacity) {
  const struct {
    // Twelve units arrive in each case. 9,994 + 12 would be 10,006, so the granary stops at 9,999;
    // a granary already at 12,000 gains nothing but is not cut back either.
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
    // The ids are read before the replay because the first item is used up and leaves the store.
    const uint32_t first = w.site.food.id[0], second = w.site.food.id[1];

    // Two foragers over three hours want 12 units.
    const OfflineReport report = w.catch_up_offline(3 * HOUR_MS);
    EXPECT_EQ(report.hours, 3u);
    // The report and the running total count all 12 units brought in, even those the granary had
    // no room for.
    EXPECT_EQ(report.food_delivered, 12u);
    EXPECT_EQ(w.food_delivered_total, 12u);
    EXPECT_EQ(w.granary, c.after);
    ASSERT_EQ(w.site.food.size(), 1u);
    // The first item gives its 10 units and is removed; the second gives the last 2 and keeps 8.
    // In the events below, value is what was taken and value2 what is left.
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
  // The queen dies in the first of the two hours, which leaves a second hour with an empty colony
  // that must not report the extinction again.
  w.ants.age[0] = w.ants.lifespan[0] - 1;
  const OfflineReport report = w.catch_up_offline(2 * HOUR_MS);
  EXPECT_EQ(report.ant_deaths, 1u);
  EXPECT_TRUE(w.ants.empty());
  const ptrdiff_t died = index_of(w, WorldEventKind::QueenDied);
  const ptrdiff_t extinct = index_of(w, WorldEventKind::ColonyExtinct);
  // Both events must exist before their order means anything: a missing QueenDied would be -1 and
  // pass the comparison below.
  ASSERT_GE(died, 0);
  ASSERT_GE(extinct, 0);
  EXPECT_LT(died, extinct);
  EXPECT_EQ(events_of(w, WorldEventKind::ColonyExtinct).size(), 1u) << "once, not every hour";
}

TEST(OfflineCatchUp, TheSameWorldCatchesUpTheSameWay) {
  // Each call builds the colony anew from the same settings, so a and b share nothing, and a third
  // one serves as the untouched start.
  const auto colony = [] {
    auto t = TestWorld::chamber_and_shaft().natural_weather().clock_at(12 * 600 + 250);
    for (uint32_t i = 0; i < 6; ++i)
      t.ant_at(99 + i % 3, 41, i % 2 ? AntRole::Forager : AntRole::Nurse);
    for (uint16_t i = 0; i < 6; ++i) t.brood_at(uint16_t(99 + i % 3), 40, BroodStage(i % 3));
    t.food_at(50, 7).food_at(60, 7, ItemKind::FoodInsect);
    World w = t.build();
    w.brood_pacing = 1;
    // 760 short of QUICK_PUPA, so the pupae can emerge within the six hours and the random draws
    // are part of the comparison.
    for (uint32_t& d : w.brood.development) d = 41'000;
    return w;
  };
  World a = colony(), b = colony();
  const OfflineReport ra = a.catch_up_offline(6 * HOUR_MS);
  const OfflineReport rb = b.catch_up_offline(6 * HOUR_MS);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  EXPECT_EQ(test::event_kinds(a), test::event_kinds(b));
  // Two worlds that did nothing would also be equal, so this and the next line make sure that the
  // hours changed something.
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
  // Rows 1, 3 and 5 have 600, 1,800 and 3,000 left to live, so they die at different times and not
  // all at once. The queen in row 0 is left alone.
  for (uint32_t j = 1; j < w.ants.size(); j += 2) w.ants.age[j] = w.ants.lifespan[j] - 600 * j;
  for (uint32_t y = 8; y < 44; ++y) {
    for (uint32_t x = 96; x < 104; ++x) {
      w.site.moisture[tile_index(x, y)] = 0.8f;
      w.site.fields.organic_load[tile_index(x, y)] = 0.5f;
    }
  }
  FieldGrids& f = w.site.fields;
  // Only the first half of the cells is set, with one value for open tiles and another for solid
  // ones. The second half keeps what the builder gave it.
  for (size_t i = 0; i < GRID_CELLS / 2; ++i)
    f.soil_stress[i] = is_open(w.site.tiles[i]) ? 0.12f : 0.72f;
  return w;
}

TEST(OfflineCatchUp, GridWorkInTheLastHourLeavesTheWorldOfHourByHour) {
  const uint32_t hours = velmora::test::long_test_size<uint32_t>(300, 30);
  World a = busy_colony(), b = busy_colony();
  // busy_colony runs at pace 60, so each hour takes 60 times HOUR_MS.
  const double ms = hours * 60.0 * HOUR_MS;
  const OfflineReport ra = a.catch_up_offline(ms);
  // The hour-by-hour replay is the reference. The default call may put off or skip grid work only
  // as long as the result is the same.
  const OfflineReport rb = b.catch_up_offline(ms, OfflineGridWork::HourByHour);
  EXPECT_EQ(ra.hours, hours);
  EXPECT_EQ(ra, rb);
  EXPECT_TRUE(a.site.fields == b.site.fields);
  EXPECT_EQ(a.site.flood_counters, b.site.flood_counters);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  EXPECT_EQ(test::event_kinds(a), test::event_kinds(b));
  // Deaths and moved soil stress show that the replay had real work to do, so the equalities above
  // are not empty.
  EXPECT_GT(ra.ant_deaths, 0u);
  EXPECT_NE(a.site.fields.soil_stress, busy_colony().site.fields.soil_stress);
}

// Compares two worlds after a catch-up, field by field and by digest.
void expect_same_world(const World& a, const World& b) {
  const FieldGrids& fa = a.site.fields;
  const FieldGrids& fb = b.site.fields;
  // Float grids are compared by their bits because NaN is unequal to itself, and one case below
  // puts NaN in them; a plain comparison would also take 0.0 and -0.0 for the same.
  EXPECT_TRUE(same_bits(fa.oxygen, fb.oxygen));
  EXPECT_TRUE(same_bits(fa.carbon_dioxide, fb.carbon_dioxide));
  EXPECT_TRUE(same_bits(fa.organic_load, fb.organic_load));
  EXPECT_TRUE(same_bits(fa.microbial_pressure, fb.microbial_pressure));
  EXPECT_TRUE(same_bits(fa.soil_stress, fb.soil_stress));
  EXPECT_TRUE(same_bits(fa.temperature, fb.temperature));
  EXPECT_EQ(a.site.flood_counters, b.site.flood_counters);
  EXPECT_EQ(a.ants.id, b.ants.id);
  EXPECT_EQ(a.ants.age, b.ants.age);
  EXPECT_EQ(a.ants.distance_walked, b.ants.distance_walked);
  EXPECT_TRUE(same_bits(a.ants.distance_remainder, b.ants.distance_remainder));
  EXPECT_TRUE(same_bits(a.current_positions, b.current_positions));
  EXPECT_TRUE(same_bits(a.previous_positions, b.previous_positions));
  EXPECT_EQ(a.site.corpses.tile.size(), b.site.corpses.tile.size());
  EXPECT_EQ(a.oldest_death_age, b.oldest_death_age);
  EXPECT_EQ(a.deepest_row, b.deepest_row);
  EXPECT_EQ(a.largest_midden, b.largest_midden);
  EXPECT_EQ(a.worker_distance, b.worker_distance);
  EXPECT_EQ(std::bit_cast<uint32_t>(a.worker_distance_remainder),
            std::bit_cast<uint32_t>(b.worker_distance_remainder));
  EXPECT_EQ(a.queen_distance, b.queen_distance);
  EXPECT_EQ(test::event_kinds(a), test::event_kinds(b));
  // The digest comes last: the checks above name the field that differs, which a digest alone
  // cannot do.
  EXPECT_EQ(a.state_hash(), b.state_hash());
}

// Ants that stand on one tile for the whole time away, in alternating states.
void crowd(World& w, uint32_t x, uint32_t y, uint32_t count) {
  const Vec2f p = tile_centre(x, y);
  // Ventilate stands twice in the cycle, so half the crowd airs the tile: of 40 ants 20 ventilate,
  // 10 idle and 10 do hygiene.
  const BehaviourState states[] = {BehaviourState::Idle, BehaviourState::Ventilate,
                                   BehaviourState::Hygiene, BehaviourState::Ventilate};
  for (uint32_t i = 0; i < count; ++i) {
    // The lifespan of 6,000,000 keeps these ants from dying of age unless a case moves their age
    // close to it.
    w.ants.spawn(p.x, p.y, AntRole::Nurse, states[i % 4], 0, 6'000'000, {0.5f, 1, w.colony_id});
  }
}

TEST(OfflineCatchUp, PassingOverUnchangedWorkLeavesTheWorldOfHourByHour) {
  const uint32_t hours = velmora::test::long_test_size<uint32_t>(400, 40);
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    void (*change)(World&);
  } cases[] = {
      {"the busy colony as it is", [](World&) {}},
      {"a crowd that settles its tile's air and dirt", [](World& w) { crowd(w, 100, 41, 40); }},
      {"deaths spread over the time away",
       [](World& w) {
         crowd(w, 98, 41, 12);
         AntStore& a = w.ants;
         // The loop starts after the queen and runs over the crowd added just before. Row 1 has
         // 10,200 left, row 2 has 20,400, and so on. sat_sub stops at 0 where a plain subtraction
         // would wrap to a huge age.
         for (uint32_t j = 1; j < a.size(); ++j) a.age[j] = sat_sub(a.lifespan[j], 600 * 17 * j);
       }},
      {"workers emerging while the others stand still",
       [](World& w) {
         crowd(w, 101, 41, 8);
         for (size_t i = 0; i < w.brood.size(); ++i) {
           w.brood.stage[i] = BroodStage::Pupa;
           // The pupae are 1,800 steps apart, from 39,960 in row 0 down to 30,960 in row 5, so
           // they emerge one after another. Each emergence adds an ant to a colony whose other
           // ants have not moved.
           w.brood.development[i] = 41'760 - 1'800 * (static_cast<uint32_t>(i) + 1);
         }
       }},
      {"corpses and food on the ants' tiles",
       [](World& w) {
         crowd(w, 99, 41, 6);
         for (uint16_t x = 97; x < 102; ++x) w.site.corpses.add(x, 41, w.colony_id);
         w.site.corpses.sync_columns();
         // One corpse is deposited and the other four are not, so both kinds lie along the ants'
         // row.
         w.site.corpses.deposited[0] = 1;
       }},
      {"rain",
       [](World& w) {
         crowd(w, 100, 41, 6);
         w.site.weather_override = Weather::Rain;
         w.site.raining = 1;
       }},
      {"NaN in the grids and in a distance record",
       [](World& w) {
         crowd(w, 100, 41, 6);
         FieldGrids& f = w.site.fields;
         // One tile holds the crowd and the other two lie away from it. Work that is skipped when
         // nothing changed must recognise an unchanged NaN, which a plain == never does.
         for (const size_t i : {tile_index(100, 41), tile_index(5, 5), tile_index(300, 90)}) {
           f.oxygen[i] = NaN;
           f.carbon_dioxide[i] = NaN;
           f.organic_load[i] = NaN;
         }
         w.ants.distance_remainder[1] = NaN;
       }},
      {"ants that walked before the time away",
       [](World& w) {
         crowd(w, 100, 41, 6);
         AntStore& a = w.ants;
         // These sit at the edges of carrying over a distance: nothing, just under a whole,
         // negative, more than a whole, and values so small that adding them to a larger float
         // changes nothing.
         const float remainders[] = {0.0f, 0.9999f, -0.25f, 3.5f, 1e-30f, -1e-10f};
         for (uint32_t j = 0; j < a.size(); ++j) {
           a.previous_position[j].x = a.position[j].x - 0.37f * static_cast<float>(j % 5);
           // The 1e-20 is lost in rounding when added to a coordinate of ordinary size, so these
           // rows keep an unchanged y. In x, the rows where j % 5 is 0 have not moved, and the
           // others are up to 1.48 off.
           a.previous_position[j].y = a.position[j].y + (j % 3 == 0 ? 1e-20f : 0.0f);
           a.distance_remainder[j] = remainders[j % 6];
         }
       }},
      {"a queen and an ant near the end of the ages",
       [](World& w) {
         crowd(w, 100, 41, 4);
         AntStore& a = w.ants;
         a.age[w.queen.row] = sat_sub(a.lifespan[w.queen.row], 600u * 33);
         a.lifespan[2] = UINT32_MAX;
         // 1,000 below the top of the type, so two additions of 600 would wrap round to a young
         // age. Row 2 has the greatest possible lifespan, while row 3 keeps its own.
         a.age[2] = UINT32_MAX - 1'000;
         a.age[3] = UINT32_MAX - 1'000;
       }},
      {"clean ground that settles before corpses fall on it",
       [](World& w) {
         // Starting from no dirt at all lets the ground come to rest early, so the corpses that
         // fall later must set the work going again.
         std::fill(w.site.fields.organic_load.begin(), w.site.fields.organic_load.end(), 0.0f);
         // Idle ants in a row of their own, where nothing lay before their corpses.
         const Vec2f p = tile_centre(100, 60);
         for (uint32_t i = 0; i < 4; ++i) {
           w.ants.spawn(p.x, p.y, AntRole::Nurse, BehaviourState::Idle, 0, 6'000'000,
                        {0.5f, 1, w.colony_id});
           // The four ants have 27,000, 54,000, 81,000 and 108,000 left, which leaves a long quiet
           // stretch before each corpse.
           w.ants.age.back() = 6'000'000 - 600 * 45 * (i + 1);
         }
       }},
      {"every ant dying of old age",
       [](World& w) {
         AntStore& a = w.ants;
         // The queen in row 0 is included. The last of the seven ants has 6,600 left, so the
         // remaining hours run over a colony without ants.
         for (uint32_t j = 0; j < a.size(); ++j) a.age[j] = sat_sub(a.lifespan[j], 600u * (j + 5));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both worlds are built afresh and changed alike for each case, so they start equal and differ
    // only in how the grid work is done.
    World a = busy_colony(), b = busy_colony();
    c.change(a);
    c.change(b);
    const double ms = hours * 60.0 * HOUR_MS;
    const OfflineReport ra = a.catch_up_offline(ms);
    const OfflineReport rb = b.catch_up_offline(ms, OfflineGridWork::HourByHour);
    EXPECT_EQ(ra, rb);
    expect_same_world(a, b);
  }
}

}  // namespace
}  // namespace velmora::sim
