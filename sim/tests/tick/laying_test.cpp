/*
 * Checks egg laying from its parts up to the hourly phase. Capacity and base rate are pure
 * functions of the queen's age and the food store; queen_lay_eggs then turns an expected number of
 * eggs into brood, updating the queen's state, the granary and the reproductive accumulator it is
 * handed. The later tests run queen_hour on a whole world, where pausing, feeding larvae and
 * laying come together, and end with the conditions for breeding. State carries over between calls
 * on the same queen or world, so table cases start from a fresh one.
 */
#include "tick/laying.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/tick_phases.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using test::event_kinds;

using test::SEASON;
using test::YEAR;

// Capacity holds at 200 up to an age of 5,184,000, then climbs to 2,000 at 25,920,000 and stays
// there. The age of 15,552,000 is halfway, which gives 200 + 1,800 / 2 = 1,100. A missing queen
// counts as a young one.
TEST(ColonyCapacity, ClimbsWithTheQueensAge) {
  const struct {
    std::optional<uint32_t> age;
    uint32_t capacity;
  } cases[] = {{std::nullopt, 200}, {0, 200},           {5'184'000, 200}, {15'552'000, 1'100},
               {25'920'000, 2'000}, {UINT32_MAX, 2'000}};
  for (const auto& c : cases) {
    // Widened to 64 bits so that UINT32_MAX prints as itself and -1 can stand for no queen.
    SCOPED_TRACE(c.age ? int64_t{*c.age} : -1);
    EXPECT_EQ(colony_capacity_for(c.age), c.capacity);
  }
}

// The full rate is 8 eggs. Twenty units of food a head count as enough, so 340 units for 34 ants
// halve it to 4. In the larger colony a granary at or below half its target cuts the rate to 8 /
// 200 = 0.04, and a fall since the last hour divides that by 200 again, to 0.0002. The small
// colony escapes both cuts: its granary drops from 5,000 to 1,000 and the rate stays at 8.
TEST(LayingBaseRate, FoodPerHeadFullnessAndFamine) {
  const struct {
    const char* what;
    uint32_t granary, last_hour, population, traits;
    float rate;
  } cases[] = {
      {"steady granary at most half its target", 2'000, 2'000, 100, 0, 0.04f},
      {"the same granary falling is a famine", 2'000, 2'500, 100, 0, 0.0002f},
      {"granary one short of its target", 9'998, 9'998, 100, 0, 8.0f},
      {"the laying trait", 9'998, 9'998, 100, 1, 9.0f},
      {"a small colony skips the fullness", 1'000, 5'000, 34, 0, 8.0f},
      {"half the food a small colony needs", 340, 340, 34, 0, 4.0f},
      {"an empty granary", 0, 0, 30, 0, 0.0f},
      {"no population eats as if full", 0, 0, 0, 0, 8.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(laying_base_rate(c.granary, c.last_hour, c.population, 200, c.traits), c.rate);
  }
  // Between half and full the fullness rises steeply but stays within its floor and 1.
  const float mid = laying_base_rate(9'000, 9'000, 100, 200, 0);
  EXPECT_GT(mid, 0.04f);
  EXPECT_LT(mid, 8.0f);
}

// A laying hour whose expected eggs are `eggs` with nothing to dampen them.
LayingParams plain_hour(uint32_t eggs, bool breeding = false) {
  // An empty colony leaves all its room free, 25 degrees lies in the range of full laying, and a
  // zero fraction with a zero draw keeps chance from adding an egg.
  return LayingParams{.temperature_c = 25.0f,
                      .population = 0,
                      .capacity = 200,
                      .rate_whole = eggs,
                      .rate_fraction = 0.0f,
                      .u = 0.0f,
                      .breeding = breeding};
}

// The reserve is full and the blend allowance far exceeds what a test lays, so neither limits the
// count unless a test lowers it.
QueenLayingState young_queen() {
  return QueenLayingState{.x = 100,
                          .y = 40,
                          .reserve = 1.0f,
                          .laying_drive = 1.0f,
                          .queen_boldness = 0.4f,
                          .blend_boldness = 0.8f,
                          .blended_eggs_left = 100'000,
                          .lineage = 1};
}

// Laying rises from nothing at 10 degrees to full at 24, holds to 28 and falls to nothing at 35.
// The midpoints give half: 17 degrees is 7 / 14 of the way up, so 8 expected eggs become 4.
TEST(QueenLayEggs, WarmthDecidesHowManyOfTheExpectedEggs) {
  const struct {
    float t;
    uint32_t eggs;
  } cases[] = {{10.0f, 0}, {17.0f, 4}, {24.0f, 8}, {28.0f, 8}, {31.5f, 4}, {35.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    QueenLayingState q = young_queen();
    BroodStore brood;
    uint32_t granary = 100;
    int32_t acc = 0;
    LayingParams p = plain_hour(8);
    p.temperature_c = c.t;
    EXPECT_EQ(queen_lay_eggs(q, brood, granary, acc, p, 1), c.eggs);
    EXPECT_EQ(brood.size(), c.eggs);
    EXPECT_EQ(q.egg_counter, c.eggs);
  }
}

TEST(QueenLayEggs, NoEggsOnceTheColonyIsFull) {
  QueenLayingState q = young_queen();
  BroodStore brood;
  uint32_t granary = 100;
  int32_t acc = 0;
  LayingParams p = plain_hour(8);
  p.population = 200;
  p.u = 0.9999999f;  // chance alone never reaches a whole egg
  EXPECT_EQ(queen_lay_eggs(q, brood, granary, acc, p, 1), 0u);
  // Above capacity the free room would be negative; it must still give zero eggs rather than wrap
  // to a huge unsigned count.
  p.population = 250;
  EXPECT_EQ(queen_lay_eggs(q, brood, granary, acc, p, 1), 0u);
}

// The order within the hour shows in the numbers. A reserve below 0.1 first takes one granary unit
// and refills to 1, then the drive is set to twice the reserve, capped at 1, and last the hour
// costs 0.01. So 0.25 gives a drive of 0.5, 4 of 8 eggs and 0.24 left. At exactly 0.1 there is no
// refill, and no egg either, as laying needs more than that.
TEST(QueenLayEggs, ReserveRefillsAndDrains) {
  const struct {
    const char* what;
    float reserve;
    uint32_t granary;
    uint32_t eggs;
    float reserve_after, drive;
    uint32_t granary_after;
  } cases[] = {
      {"low reserve takes the granary's last unit", 0.05f, 1, 8, 0.99f, 1.0f, 0},
      {"low reserve with an empty granary", 0.05f, 0, 0, 0.04f, 0.0f, 0},
      {"exactly 0.1 drives but lays nothing", 0.1f, 5, 0, 0.09f, 0.2f, 5},
      {"a half reserve drives fully", 0.5f, 5, 8, 0.49f, 1.0f, 5},
      {"a reserve above 0.1 halves the drive", 0.25f, 5, 4, 0.24f, 0.5f, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QueenLayingState q = young_queen();
    q.reserve = c.reserve;
    BroodStore brood;
    uint32_t granary = c.granary;
    int32_t acc = 0;
    EXPECT_EQ(queen_lay_eggs(q, brood, granary, acc, plain_hour(8), 1), c.eggs);
    EXPECT_FLOAT_EQ(q.reserve, c.reserve_after);
    EXPECT_FLOAT_EQ(q.laying_drive, c.drive);
    EXPECT_EQ(granary, c.granary_after);
  }
}

// Each egg adds 100 to the accumulator and 1,000 buys one reproductive. At three eggs an hour the
// fourth hour reaches 1,200, lays one and keeps 200; the seventh reaches 1,100 and keeps 100.
// Carrying the remainder is what holds the share at one in ten.
TEST(QueenLayEggs, OneReproductiveInTenWhileBreeding) {
  QueenLayingState q = young_queen();
  uint32_t granary = 100;
  int32_t acc = 0;
  const int32_t accumulators[] = {300, 600, 900, 200, 500, 800, 100};
  for (int32_t expected : accumulators) {
    BroodStore brood;  // a fresh store each hour keeps the brood damping out
    EXPECT_EQ(queen_lay_eggs(q, brood, granary, acc, plain_hour(3, true), 7), 3u);
    EXPECT_EQ(acc, expected);
    if (expected == 200) {
      // The fourth hour: one queen egg first, then two workers.
      EXPECT_EQ(brood.alate, (std::vector<uint8_t>{1, 0, 0}));
      EXPECT_EQ(brood.caste, (std::vector<uint8_t>{0, 0, 0}));
      EXPECT_EQ(brood.colony, (std::vector<uint32_t>{7, 7, 7}));
    }
    if (expected == 100) {
      // The next reproductive is a male, and males leave the blend alone.
      EXPECT_EQ(brood.caste[0], 1);
      EXPECT_EQ(brood.alate[0], 1);
    }
  }
  EXPECT_EQ(q.egg_counter, 21u);
  // Of the 21 eggs, the 20 that are not male each used up one blended egg.
  EXPECT_EQ(q.blended_eggs_left, 100'000u - 20);
  // One queen and one male have been laid, so the alternation is back where it began.
  EXPECT_EQ(q.alternate_caste, 0);
}

// Starting at 900, three eggs would cross 1,000 if they counted; the accumulator must stay
// untouched outside breeding.
TEST(QueenLayEggs, WithoutBreedingEveryEggIsAWorker) {
  QueenLayingState q = young_queen();
  BroodStore brood;
  uint32_t granary = 100;
  int32_t acc = 900;
  EXPECT_EQ(queen_lay_eggs(q, brood, granary, acc, plain_hour(3, false), 1), 3u);
  EXPECT_EQ(acc, 900);
  EXPECT_EQ(brood.alate, (std::vector<uint8_t>{0, 0, 0}));
}

// After three eggs the accumulator is still negative, at -4,700. Taken as an unsigned count it
// would be enormous, so it must yield no reproductives and leave the egg total at 3.
TEST(QueenLayEggs, ASavedNegativeAccumulatorLaysNoReproductives) {
  QueenLayingState q = young_queen();
  BroodStore brood;
  uint32_t granary = 100;
  int32_t acc = -5'000;
  EXPECT_EQ(queen_lay_eggs(q, brood, granary, acc, plain_hour(3, true), 1), 3u);
  EXPECT_EQ(brood.size(), 3u);
  EXPECT_EQ(brood.alate, (std::vector<uint8_t>{0, 0, 0}));
}

// The variation is at most 0.02 either way, with a little slack for float rounding, and the result
// is clamped to 0 and 1 at the ends of the scale.
TEST(EggBoldness, VariesNarrowlyAroundItsBase) {
  for (uint64_t egg = 1; egg <= 200; ++egg) {
    SCOPED_TRACE(egg);
    const float b = egg_boldness(egg, 3, 0.5f);
    EXPECT_GE(b, 0.48f - 1e-6f);
    EXPECT_LE(b, 0.52f + 1e-6f);
    EXPECT_GE(egg_boldness(egg, 3, 0.0f), 0.0f);
    EXPECT_LE(egg_boldness(egg, 3, 1.0f), 1.0f);
  }
  EXPECT_NE(egg_boldness(1, 3, 0.5f), egg_boldness(1, 4, 0.5f));
}

World colony_of(uint32_t ants) {
  auto t = TestWorld::chamber_and_shaft();
  // Counts from 1 because the queen is already one of the ants; the rest share a three by three
  // block of tiles.
  for (uint32_t i = 1; i < ants; ++i) t.ant_at(99 + i % 3, 39 + (i / 3) % 3);
  return t.build();
}

// Events mark a change of state, not a state: the second hour in the same condition adds nothing
// because laying_paused already matches. A later shortage is a new change and is logged again.
TEST(QueenHour, PauseAndResumeAreLoggedOnce) {
  World w = colony_of(30);
  w.granary = 0;
  w.granary_last_hour = 0;
  queen_hour(w);
  queen_hour(w);
  EXPECT_EQ(event_kinds(w), (std::vector{WorldEventKind::QueenLayingPaused}));
  EXPECT_EQ(w.laying_paused, 1);
  EXPECT_EQ((TilePos{w.events[0].x, w.events[0].y}), (TilePos{w.queen_laying.x, w.queen_laying.y}));
  EXPECT_EQ(w.events[0].colony, std::nullopt);
  w.granary = 1'000;
  queen_hour(w);
  queen_hour(w);
  EXPECT_EQ(event_kinds(w),
            (std::vector{WorldEventKind::QueenLayingPaused, WorldEventKind::QueenLayingResumed}));
  EXPECT_EQ(w.laying_paused, 0);
  w.granary = 0;
  queen_hour(w);
  EXPECT_EQ(w.events.size(), 3u);
  EXPECT_EQ(w.events.back().kind, WorldEventKind::QueenLayingPaused);
}

// Row 0 is out of reach, rows 1 to 11 are larvae at equal distance and row 12 is an egg. Ten are
// fed, the lower rows winning the tie, so row 11 goes without.
TEST(QueenHour, FeedsTheTenNearestLarvaeInRowOrder) {
  auto t = TestWorld::chamber_and_shaft();
  t.brood_at(105, 40, BroodStage::Larva);  // five tiles off: out of reach
  for (int i = 0; i < 11; ++i) t.brood_at(101, 41, BroodStage::Larva);
  t.brood_at(100, 40, BroodStage::Egg);
  World w = t.build();
  w.brood.fed[0] = 1;  // cleared first, whoever fed it
  queen_hour(w);
  // Limited to the 13 rows placed above, since the same hour may append new eggs.
  std::vector<uint8_t> fed(w.brood.fed.begin(), w.brood.fed.begin() + 13);
  EXPECT_EQ(fed, (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));

  w.ants.despawn(w.queen);
  queen_hour(w);
  // The flags are still cleared without a queen, so last hour's feeding does not linger.
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(w.brood.fed[i], 0) << i;
}

// The laying state lives in the world, not in the queen's row, so eggs keep appearing at the
// stored laying site. The total is checked against zero, not an exact number, because it depends
// on warmth and chance.
TEST(QueenHour, AColonyWithoutItsQueenStillLays) {
  World w = colony_of(1);
  w.ants.despawn(w.queen);
  w.site.real_air_temp = 25.0f;  // a warm nest: about 20 degrees at the laying site
  w.granary = 9'999;
  w.granary_last_hour = 9'999;
  uint64_t laid = 0;
  for (uint64_t h = 1; h <= 24; ++h) {
    w.site.tick = h * 600;
    queen_hour(w);
    laid = w.eggs_laid_total;
  }
  EXPECT_GT(laid, 0u);
  EXPECT_EQ(w.brood.size(), laid);
  for (const TilePos& t : w.brood.tile) EXPECT_EQ(t, (TilePos{100, 40}));
}

// Sits right on the limits: with 160 ants, a granary of 200 and the first tick of summer in the
// third year, breeding is allowed.
World breeding_world(uint32_t ants) {
  World w = colony_of(ants);
  w.site.clock.tick = 2 * YEAR + SEASON;  // Summer of the third year
  w.granary = 200;
  return w;
}

// Each case starts from the world that passes and spoils one condition. Despawning the queen
// leaves 159 ants against a capacity of 200, one too few. Ageing her to 25,920,000 raises the
// capacity to 2,000, for which 160 ants no longer suffice.
TEST(BreedingCondition, AllFiveConditions) {
  EXPECT_TRUE(breeding_condition(breeding_world(160)));
  const struct {
    const char* what;
    void (*change)(World&);
  } cases[] = {
      {"autumn", [](World& w) { w.site.clock.tick = 2 * YEAR + 2 * SEASON; }},
      {"spring", [](World& w) { w.site.clock.tick = 2 * YEAR; }},
      {"summer of the second year", [](World& w) { w.site.clock.tick = YEAR + SEASON; }},
      {"a winter setting", [](World& w) { w.site.clock.winter_override = WinterOverride::Yes; }},
      {"159 ants after the queen died", [](World& w) { w.ants.despawn(w.queen); }},
      {"granary 199", [](World& w) { w.granary = 199; }},
      {"a mature queen needs more ants", [](World& w) { w.ants.age[w.queen.row] = 25'920'000; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = breeding_world(160);
    c.change(w);
    EXPECT_FALSE(breeding_condition(w));
  }
}

}  // namespace
}  // namespace velmora::sim
