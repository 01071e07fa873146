/*
 * Pins what one visit of run_shared_predators does on a site shared by three colonies. Each test
 * builds the ecosystem, writes predators and ants straight into their stores, runs the visit, then
 * reads back the site's predators and corpses and each colony's ants, events and counters. A visit
 * adds one to a predator's age before judging it, so the ages stored here are one below the age
 * being tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "ecosystem/ecosystem.h"
#include "support/test_ecosystem.h"
#include "support/test_world.h"

namespace velmora::sim {
namespace {

// Sets the age through age.back(), which relies on add appending the new predator as the last row;
// the index returned is that same row.
size_t predator_at(Ecosystem& eco, uint16_t x, PredatorKind kind, uint32_t age = 0) {
  eco.site.predators.add(x, 7, kind);
  eco.site.predators.age.back() = age;
  return eco.site.predators.size() - 1;
}

// Three colonies on the banded ground (surface row 7 everywhere), the clock off the arrival
// steps unless a test sets it.
TestEcosystem three(TestWorld first = TestWorld::layered().clock_at(1)) {
  return TestEcosystem(std::move(first)).colony(2, 300).colony(3, 450);
}

size_t count_kind(const Colony& c, WorldEventKind k) {
  return static_cast<size_t>(std::count_if(c.events.begin(), c.events.end(),
                                           [&](const WorldEvent& e) { return e.kind == k; }));
}

TEST(SharedPredators, Arrival) {
  constexpr uint64_t WINTER = 3'888'000;  // a multiple of the arrival period
  const struct {
    const char* what;
    uint64_t step;
    Weather weather;
    int surface_ants;
    std::optional<PredatorKind> arrives;
  } cases[] = {
      {"three out on the surface", 0, Weather::Rain, 3, std::nullopt},
      {"four: rain brings a beetle", 0, Weather::Rain, 4, PredatorKind::GroundBeetle},
      {"not on the arrival step", 1, Weather::Rain, 4, std::nullopt},
      {"not in winter", WINTER, Weather::Rain, 4, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = three(TestWorld::layered().clock_at(c.step).weather(c.weather)).build();
    // Spread over two colonies, far from every nest so no arrival meets them at once.
    for (int i = 0; i < c.surface_ants; ++i)
      ant_at(eco.colonies[static_cast<size_t>(i % 2)], 540, 7);
    run_shared_predators(eco);
    if (!c.arrives) {
      EXPECT_TRUE(eco.site.predators.empty());
      continue;
    }
    ASSERT_EQ(eco.site.predators.size(), 1u);
    EXPECT_EQ(eco.site.predators.kind[0], *c.arrives);
    // Column from the keyed draws: r0 picks the nest, r1 the offset within 55 of it.
    const auto r1 = static_cast<uint32_t>(eco.site.keyed_random(0xBADC0DEFADEBEEFull, 1));
    const auto r0 = static_cast<uint32_t>(eco.site.keyed_random(0xBADC0DEFADEBEEFull, 0));
    // With r0 % 3 choosing the nest, r1 % 111 runs from 0 to 110, so the offset runs from -55 to
    // +55. Starting from the int64_t nx keeps the subtraction signed, and the clamp holds the
    // column on the 554-wide map.
    const int64_t nx = eco.colonies[r0 % 3].nest_entrance.x;
    const int64_t x = std::clamp<int64_t>(nx + r1 % 111 - 55, 0, 553);
    // It took its first step towards the surface ants during its visit.
    EXPECT_EQ(eco.site.predators.tile[0], (TilePos{static_cast<uint16_t>(x + 1), 7}));
    // Every colony is told of the arrival, not just the one whose nest was drawn.
    for (const Colony& col : eco.colonies) {
      EXPECT_EQ(count_kind(col, WorldEventKind::PredatorArrived), 1u) << col.colony_id;
    }
  }
}

TEST(SharedPredators, GuardsOfEveryColonyDefendTogether) {
  const auto guard = [](Colony& c, uint32_t x) { return ant_at(c, x, 7, AntRole::Soldier); };

  // A wolf spider's five hit points outlast four guards once; the next guarded visit kills it.
  Ecosystem spider = three().build();
  predator_at(spider, 60, PredatorKind::WolfSpider);
  for (int i = 0; i < 4; ++i) guard(spider.colonies[0], 60);
  run_shared_predators(spider);
  ASSERT_EQ(spider.site.predators.size(), 1u);
  // Each guard takes one hit point: 5 - 4 = 1.
  EXPECT_EQ(spider.site.predators.hp[0], 1u);
  run_shared_predators(spider);
  EXPECT_TRUE(spider.site.predators.empty());

  // Guards of two colonies share a beetle's kill: each colony counts it once.
  Ecosystem beetle = three().build();
  predator_at(beetle, 60, PredatorKind::GroundBeetle);
  // Two guards from each colony stand within a tile of the beetle. Its four hit points need all
  // four of them, so neither colony could make this kill alone.
  const size_t g1 = guard(beetle.colonies[0], 59);
  guard(beetle.colonies[0], 60);
  const size_t g2 = guard(beetle.colonies[1], 61);
  guard(beetle.colonies[1], 61);
  run_shared_predators(beetle);
  EXPECT_TRUE(beetle.site.predators.empty());
  EXPECT_EQ(beetle.colonies[0].predators_killed, 1u);
  EXPECT_EQ(beetle.colonies[1].predators_killed, 1u);
  // The third colony had no guard there, so it counts no kill, though the loop below shows that it
  // still receives the event.
  EXPECT_EQ(beetle.colonies[2].predators_killed, 0u);
  EXPECT_EQ(beetle.colonies[0].ants.predator_assists[g1], 1u);
  EXPECT_EQ(beetle.colonies[1].ants.predator_assists[g2], 1u);
  for (const Colony& c : beetle.colonies) {
    // An assertion rather than an expectation, because events.back() needs a list that is not
    // empty.
    ASSERT_EQ(count_kind(c, WorldEventKind::PredatorKilled), 1u);
    EXPECT_EQ(c.events.back().cause, DeathCause::SoldierDefense);
  }
  ASSERT_EQ(beetle.site.corpses.size(), 1u);
  EXPECT_EQ(beetle.site.corpses.origin[0], std::nullopt);
}

// Two guards press the beetle and one does not. With guards at 59 and 61 it steps away from 59 to
// 61; with both at 61 it steps to 59. At column 99 of a 100-wide map the step away from 98 would
// leave the map, so it stays.
TEST(SharedPredators, APressedBeetleStepsAwayFromTheLeftmostGuard) {
  const struct {
    const char* what;
    uint16_t width;
    uint16_t beetle;
    std::vector<uint32_t> guards;
    uint16_t after;
  } cases[] = {
      {"two guards, the leftmost to its left", 554, 60, {59, 61}, 61},
      {"two guards, both to its right", 554, 60, {61, 61}, 59},
      {"one guard does not press it: it hunts towards him", 554, 60, {59}, 59},
      {"at the last live column it holds its ground", 100, 99, {98, 98}, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = three(TestWorld::layered().clock_at(1).map_dims(c.width, 312)).build();
    // Age 5 avoids a first visit, on which a predator next to its prey may attack and stay put
    // instead of moving.
    predator_at(eco, c.beetle, PredatorKind::GroundBeetle, 5);
    for (uint32_t x : c.guards) ant_at(eco.colonies[1], x, 7, AntRole::Soldier);
    run_shared_predators(eco);
    ASSERT_EQ(eco.site.predators.size(), 1u);
    EXPECT_EQ(eco.site.predators.tile[0], (TilePos{c.after, 7}));
    // The guards' hits land whether or not the beetle moves: two guards leave 4 - 2 = 2. A case
    // with four guards would kill it and leave no row to read.
    EXPECT_EQ(eco.site.predators.hp[0],
              4u - static_cast<uint32_t>(std::min<size_t>(4, c.guards.size())));
  }
}

// An attack needs both a prey within one tile and the right age: ages 1 and 601 attack, age 2 does
// not. When either is lacking, the predator moves a tile closer instead.
TEST(SharedPredators, HuntingAndAttacks) {
  const struct {
    const char* what;
    uint32_t age;  // before the visit
    uint32_t ant_x;
    uint16_t predator_after;
    bool attacked;
  } cases[] = {
      {"its first visit, one tile away", 0, 61, 60, true},
      {"age 601", 600, 61, 60, true},
      {"between attacks it closes in", 1, 61, 61, false},
      {"two tiles away it closes in", 0, 62, 61, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = three().build();
    predator_at(eco, 60, PredatorKind::GreenWoodpecker, c.age);
    Colony& prey = eco.colonies[2];
    const size_t row = ant_at(prey, c.ant_x, 7);
    // The queen on the predator's own tile is never its target.
    Colony& first = eco.colonies[0];
    // This puts the queen at distance zero, nearer than the prey, so a search that failed to skip
    // queens would pick her.
    first.ants.position[first.queen.row] = tile_centre(60, 7);
    run_shared_predators(eco);
    EXPECT_EQ(eco.site.predators.tile[0].x, c.predator_after);
    EXPECT_EQ(first.ants.health[first.queen.row], 1.0f);
    EXPECT_EQ(prey.ants.health[row], c.attacked ? 1.0f - 0.55f : 1.0f);
    // The alarm is laid on the predator's tile, column 60, and not on the ant's at 61.
    EXPECT_EQ(prey.alarm.values[tile_index(60, 7)], c.attacked ? 8.0f : 0.0f);
    EXPECT_EQ(prey.predator_attacks, c.attacked ? 1u : 0u);
    EXPECT_EQ(count_kind(prey, WorldEventKind::PredatorAttacked), c.attacked ? 1u : 0u);
    // An attack is reported to the victim's colony, unlike arrivals, kills and departures, which
    // reach all three.
    EXPECT_EQ(count_kind(first, WorldEventKind::PredatorAttacked), 0u);
  }
}

TEST(SharedPredators, AKilledAntCountsAsADeathOnly) {
  Ecosystem eco = three().build();
  predator_at(eco, 60, PredatorKind::GreenWoodpecker);
  Colony& prey = eco.colonies[1];
  const size_t row = ant_at(prey, 60, 7);
  // Less than the 0.55 an attack takes, so this one is fatal.
  prey.ants.health[row] = 0.5f;
  // Drops events logged during setup, so that the exact sequence below belongs to the visit alone.
  prey.events.clear();
  run_shared_predators(eco);
  EXPECT_EQ(prey.ants.size(), 1u) << "the queen is left";
  EXPECT_EQ(prey.deaths, 1u);
  EXPECT_EQ(prey.ants_killed_by_predators, 0u);
  std::vector<WorldEventKind> kinds;
  for (const WorldEvent& e : prey.events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<WorldEventKind>{WorldEventKind::PredatorAttacked,
                                                WorldEventKind::PredatorKilledAnt,
                                                WorldEventKind::AntDied}));
  EXPECT_EQ(prey.events.back().cause, DeathCause::PredatorAttack);
  // The event carries the colony's id, 2, not its index, 1.
  EXPECT_EQ(prey.events.back().colony, std::optional<uint32_t>(2));
}

TEST(SharedPredators, LifespanAndDeparture) {
  // A moonless night, found from the calendar, and a noon.
  // Steps one past a half hour are never arrival steps.
  std::optional<uint64_t> dark, day;
  SimClock clock = TestWorld::layered().build_site().clock;
  // Starting at 1 and adding 300 keeps every candidate one past a half hour. The search ends only
  // when both a dark and a full-light step are found.
  for (uint64_t step = 1; !(dark && day); step += 300) {
    clock.tick = step;
    if (!dark && clock.ambient_light() == 0.0f) dark = step;
    if (!day && clock.ambient_light() == 1.0f) day = step;
  }
  // The base lifespan is 2,400 visits. Darkness or rich ground stretches a spider's to 2,400 *
  // 1.25 = 3,000, so a stored 2'999 departs and 2'998 stays.
  const struct {
    const char* what;
    PredatorKind kind;
    uint64_t step;
    float organic;
    uint32_t age;  // before the visit
    bool departs;
  } cases[] = {
      {"a beetle at 2,400, though guarded", PredatorKind::GroundBeetle, *day, 0.0f, 2'399, true},
      {"a beetle one short", PredatorKind::GroundBeetle, *day, 0.0f, 2'398, false},
      {"a spider by day", PredatorKind::WolfSpider, *day, 0.0f, 2'399, true},
      {"a spider on a moonless night lives a quarter longer", PredatorKind::WolfSpider, *dark, 0.0f,
       2'399, false},
      {"and departs at 3,000", PredatorKind::WolfSpider, *dark, 0.0f, 2'999, true},
      {"on rich ground by day", PredatorKind::WolfSpider, *day, 0.5f, 2'999, true},
      {"on rich ground, one short", PredatorKind::WolfSpider, *day, 0.5f, 2'998, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ecosystem eco = three(TestWorld::layered().clock_at(c.step)).build();
    predator_at(eco, 60, c.kind, c.age);
    eco.site.fields.organic_load[tile_index(60, 7)] = c.organic;
    // One guard takes one hit point, too few to kill either kind, so an empty store below can only
    // mean a departure.
    ant_at(eco.colonies[0], 61, 7, AntRole::Soldier);
    run_shared_predators(eco);
    EXPECT_EQ(eco.site.predators.empty(), c.departs);
    for (const Colony& col : eco.colonies) {
      EXPECT_EQ(count_kind(col, WorldEventKind::PredatorDeparted), c.departs ? 1u : 0u);
    }
  }
}

}  // namespace
}  // namespace velmora::sim
