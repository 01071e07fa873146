/*
 * Exercises run_predator_block directly, without running a whole tick, on small worlds made from
 * the chamber-and-shaft colony. One fixture puts the clock between arrival steps, so a test adds
 * its own predator by hand; the other puts it on an arrival step, so the block may bring one in
 * itself. After one or two runs the tests read the predator store, ant columns, counters and event
 * log of that same world. Setup edits go straight into the store columns after build, so they must
 * come before the run. Expected random results come from a copy of the world's generator taken
 * before the run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ants/movement.h"
#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/tick_phases.h"

namespace velmora::sim {
namespace {

using test::draws_since;
using test::event_kinds;

// Three sandbox days of 14,400 steps, so the sandbox clock reads midnight here and a daytime
// arrival needs another clock mode.
constexpr uint64_t ARRIVAL_STEP = 43'200;

// Between arrivals: the clock is not on a multiple of 43,200, so only defence and the
// predators' own updates run. By day on the sandbox clock.
World between_arrivals(TestWorld t) {
  World w = t.build();
  // At 600 steps an hour, 7,201 is one step past noon.
  test::set_time(w, 7, 12 * 600 + 1, 1);
  // Tests compare the whole log or read events[0], so nothing logged during setup may remain.
  w.events.clear();
  return w;
}

// The block raises the age before it decides on an attack: 0 becomes 1 and strikes, while the
// default 5 becomes 6 and does not. Pass 0 when a test needs an attack to be due on the first run.
size_t add_predator(World& w, TilePos at, PredatorKind kind, uint32_t age = 5) {
  w.site.predators.add(at.x, at.y, kind);
  // add appends its row at the end, so back() is the new predator in this column too.
  w.site.predators.age.back() = age;
  return w.site.predators.size() - 1;
}

TEST(Predators, GuardsWoundAndKill) {
  const struct {
    const char* what;
    int guards;
    float guard_health;
    uint32_t hp_after;  // 0: killed
  } cases[] = {
      {"four guards kill a predator of hp 4", 4, 1.0f, 0},
      {"three guards leave it at hp 1", 3, 1.0f, 1},
      {"guards at health 0.59 do not count", 4, 0.59f, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld t = TestWorld::chamber_and_shaft();
    // The guards stand on columns 149, 150, 151 and then 149 again, none more than one column from
    // the predator.
    for (int i = 0; i < c.guards; ++i) t.ant_at(149 + uint32_t(i % 3), 7, AntRole::Soldier);
    World w = between_arrivals(t);
    for (int i = 0; i < c.guards; ++i) w.ants.health[worker(size_t(i))] = c.guard_health;
    add_predator(w, {150, 7}, PredatorKind::GreenWoodpecker);
    run_predator_block(w);
    if (c.hp_after == 0) {
      EXPECT_TRUE(w.site.predators.empty());
      EXPECT_EQ(w.predators_killed, 1u);
      ASSERT_EQ(w.site.corpses.size(), 1u);
      EXPECT_EQ(w.site.corpses.tile[0], (TilePos{150, 7}));
      EXPECT_FALSE(w.site.corpses.origin[0].has_value());
      // Every guard that took part is credited, yet the kill counts once and logs one event.
      for (int i = 0; i < c.guards; ++i) EXPECT_EQ(w.ants.predator_assists[worker(size_t(i))], 1u);
      ASSERT_EQ(event_kinds(w), std::vector<WorldEventKind>{WorldEventKind::PredatorKilled});
      EXPECT_EQ(w.events[0].cause, DeathCause::SoldierDefense);
    } else {
      ASSERT_EQ(w.site.predators.size(), 1u);
      EXPECT_EQ(w.site.predators.hp[0], c.hp_after);
      EXPECT_EQ(w.predators_killed, 0u);
    }
  }
}

// Wounds carry over between runs: three guards take hp from 4 to 1, and the next defence finishes
// it.
TEST(Predators, AWoundedPredatorDiesToTheNextDefence) {
  TestWorld t = TestWorld::chamber_and_shaft();
  for (uint32_t i = 0; i < 3; ++i) t.ant_at(149 + i, 7, AntRole::Soldier);
  World w = between_arrivals(t);
  add_predator(w, {150, 7}, PredatorKind::GroundBeetle);
  run_predator_block(w);
  ASSERT_EQ(w.site.predators.hp[0], 1u);
  // The beetle, beset by three guards, stepped aside; they follow.
  const TilePos at = w.site.predators.tile[0];
  for (size_t i = 0; i < 3; ++i) w.ants.position[worker(i)] = tile_centre(at.x, at.y);
  run_predator_block(w);
  EXPECT_TRUE(w.site.predators.empty());
  EXPECT_EQ(w.predators_killed, 1u);
}

// A world at an arrival step: by day (a real clock started at noon) or by night (the sandbox
// clock at midnight).
World at_arrival(Weather weather, bool winter, bool daytime, int ants_out) {
  TestWorld t = TestWorld::chamber_and_shaft().weather(weather);
  // Row 7 is the deepest row that counts as out on the surface, so ants_out is exactly the number
  // added here.
  for (int i = 0; i < ants_out; ++i) t.ant_at(90 + uint32_t(i), 7, AntRole::Forager);
  World w = t.build();
  test::set_time(w, ARRIVAL_STEP, ARRIVAL_STEP, 1);
  if (daytime) {
    w.site.clock.mode = ClockMode::Real;
    w.site.clock.start_epoch = 12 * 3'600;
    w.site.clock.start_tick = 0;
  }
  // The season is forced both ways, so the calendar season at this step cannot change who arrives.
  w.site.clock.winter_override = winter ? WinterOverride::Yes : WinterOverride::No;
  w.events.clear();
  return w;
}

// Outside winter a visitor needs ants on the surface, and in rain three are too few while four
// suffice. Winter turns this round: the woodpecker comes by day with nobody out, but night or rain
// keeps everyone away even with four out.
TEST(Predators, WhoArrives) {
  const struct {
    const char* what;
    Weather weather;
    bool winter;
    bool daytime;
    int ants_out;
    std::optional<PredatorKind> kind;
  } cases[] = {
      {"rain, three out", Weather::Rain, false, true, 3, std::nullopt},
      {"rain, four out", Weather::Rain, false, true, 4, PredatorKind::GroundBeetle},
      {"a clear night, four out", Weather::Clear, false, false, 4, PredatorKind::WolfSpider},
      {"a clear day, four out", Weather::Clear, false, true, 4, PredatorKind::GreenWoodpecker},
      {"a clear day, none out", Weather::Clear, false, true, 0, std::nullopt},
      {"winter by day, none out", Weather::Clear, true, true, 0, PredatorKind::GreenWoodpecker},
      {"winter at night", Weather::Clear, true, false, 4, std::nullopt},
      {"winter in rain", Weather::Rain, true, true, 4, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = at_arrival(c.weather, c.winter, c.daytime, c.ants_out);
    // Confirms that the fixture's clock gives the intended light; otherwise a wrong kind below
    // could come from the setup and not from the arrival rule.
    if (c.weather != Weather::Rain) {
      ASSERT_EQ(w.site.clock.sunlight(false) > 0.0f, c.daytime);
    }
    run_predator_block(w);
    ASSERT_EQ(w.site.predators.size(), c.kind ? 1u : 0u);
    if (!c.kind) continue;
    EXPECT_EQ(w.site.predators.kind[0], *c.kind);
    ASSERT_FALSE(w.events.empty());
    EXPECT_EQ(w.events[0].kind, WorldEventKind::PredatorArrived);
    EXPECT_EQ(w.events[0].predator_id, w.site.predators.id[0]);
  }
}

// At pace 2 a clock step spans two site ticks: 86,400 is phase 0 of step 43,200 and 86,401 is
// phase 1, so nobody comes although the step itself is right.
TEST(Predators, NobodyArrivesOffTheStepOrWhileOneRemains) {
  const struct {
    const char* what;
    uint64_t site_tick;
    uint64_t clock_step;
    uint64_t pace;
    bool predator_left;
  } cases[] = {
      {"a phase other than 0", 2 * ARRIVAL_STEP + 1, ARRIVAL_STEP, 2, false},
      {"a step off the period", ARRIVAL_STEP + 600, ARRIVAL_STEP + 600, 1, false},
      {"a predator still here", ARRIVAL_STEP, ARRIVAL_STEP, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Winter by day with no ants out does bring a woodpecker on the arrival step, so an empty
    // result here is due to the one condition each case changes.
    World w = at_arrival(Weather::Clear, true, true, 0);
    test::set_time(w, c.site_tick, c.clock_step, c.pace);
    if (c.predator_left) add_predator(w, {300, 7}, PredatorKind::GroundBeetle);
    const ColonyRng before = w.rng;
    run_predator_block(w);
    EXPECT_EQ(w.site.predators.size(), c.predator_left ? 1u : 0u);
    // The gates come before the draw. A draw on a refused arrival would shift every later random
    // result of the colony.
    EXPECT_EQ(draws_since(before, w.rng), 0);
  }
}

TEST(Predators, TheLandingColumnIsSearchedLeftFirst) {
  const struct {
    const char* what;
    std::vector<int32_t> bare;  // offsets from the drawn column without a surface row
    int32_t expected;
  } cases[] = {
      {"the drawn column", {}, 0},
      {"bare: the one to the left", {0}, -1},
      {"left bare too: the one to the right", {0, -1}, 1},
      {"three bare: two to the left", {0, -1, 1}, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = at_arrival(Weather::Clear, true, true, 0);
    ColonyRng copy = w.rng;
    // Repeats the block's own arithmetic: the draw is cut to 32 bits before the remainder, and r %
    // 111 - 55 gives an offset from -55 to 55 around the entrance. Taking the remainder of all 64
    // bits would generally name another column.
    const auto r = static_cast<uint32_t>(copy.next_u64());
    const int32_t x = int32_t{w.nest_entrance.x} + int32_t(r % 111) - 55;
    for (const int32_t d : c.bare) {
      // Emptying rows 0 to 23 is enough to leave the column without a landing row, though the
      // ground from row 24 down stays.
      for (uint32_t y = 0; y < 24; ++y)
        w.site.tiles[tile_index(uint32_t(x + d), y)] = TileMaterial::Air;
    }
    run_predator_block(w);
    ASSERT_EQ(w.site.predators.size(), 1u);
    EXPECT_EQ(w.site.predators.tile[0].x, x + c.expected);
  }
}

TEST(Predators, AnArrivalDrawsOnceEvenWithNowhereToLand) {
  World w = at_arrival(Weather::Clear, true, true, 0);
  for (uint32_t y = 0; y < 24; ++y) {
    for (uint32_t x = 0; x < w.map_width; ++x) w.site.tiles[tile_index(x, y)] = TileMaterial::Air;
  }
  const ColonyRng before = w.rng;
  run_predator_block(w);
  EXPECT_TRUE(w.site.predators.empty());
  // The column is drawn before the search for ground, so the generator moves on by the same amount
  // whether or not the predator lands.
  EXPECT_EQ(draws_since(before, w.rng), 1);
}

// An attack falls due at ages 1, 601 and so on, counted after ageing: 599 becomes 600 and waits,
// 600 becomes 601 and strikes. Without an attack the predator moves one column toward its prey.
// Stepping from 150 to 151 beside prey at 152 does not earn an attack in the same run.
TEST(Predators, AttacksComeEverySixHundredTicksWithinReach) {
  const struct {
    uint32_t age_before;
    uint16_t prey_x;
    bool attacks;
    uint16_t x_after;
  } cases[] = {
      {0, 151, true, 150},                            // age 1, next door
      {1, 151, false, 151},                           // age 2: steps toward it instead
      {599, 150, false, 150}, {600, 150, true, 150},  // age 601
      {0, 152, false, 151},                           // two columns away: one step, no attack
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "age " << c.age_before << " prey at " << c.prey_x);
    World w =
        between_arrivals(TestWorld::chamber_and_shaft().ant_at(c.prey_x, 7, AntRole::Forager));
    add_predator(w, {150, 7}, PredatorKind::GreenWoodpecker, c.age_before);
    run_predator_block(w);
    EXPECT_EQ(w.site.predators.tile[0].x, c.x_after);
    EXPECT_EQ(w.predator_attacks, c.attacks ? 1u : 0u);
    // One attack costs 0.55 health.
    EXPECT_FLOAT_EQ(w.ants.health[worker(0)], c.attacks ? 0.45f : 1.0f);
    if (c.attacks) {
      // The alarm lies on the predator's tile, 150, even when the prey stands on 151, but the
      // deposit is credited to the prey.
      EXPECT_FLOAT_EQ(w.alarm.values[tile_index(150, 7)], 8.0f);
      EXPECT_EQ(w.ants.alarm_deposits[worker(0)], 1u);
      ASSERT_EQ(event_kinds(w), std::vector<WorldEventKind>{WorldEventKind::PredatorAttacked});
      EXPECT_EQ(w.events[0].ant, w.ants.handle[worker(0)]);
      EXPECT_EQ(w.events[0].colony, std::optional<uint32_t>(w.ants.colony[worker(0)]));
      EXPECT_EQ(w.events[0].cause, DeathCause::PredatorAttack);
    }
  }
}

// Age 0 makes an attack due and the forager shares the predator's tile, so only the two guards
// hold the beetle back. It steps right, away from them. On column 199 of a map 200 wide there is
// no column to step to, so it stays and still does not attack.
TEST(Predators, ABeetleFleesTwoGuardsASpiderAttacks) {
  const struct {
    const char* what;
    PredatorKind kind;
    uint16_t width;
    uint16_t at_x;
    uint16_t x_after;
    bool attacks;
  } cases[] = {
      {"beetle", PredatorKind::GroundBeetle, MAP_WIDTH, 150, 151, false},
      {"wolf spider", PredatorKind::WolfSpider, MAP_WIDTH, 150, 150, true},
      {"beetle on the last live column", PredatorKind::GroundBeetle, 200, 199, 199, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = between_arrivals(TestWorld::chamber_and_shaft()
                                   .map_dims(c.width, MAP_HEIGHT)
                                   .ant_at(c.at_x - 1u, 7, AntRole::Soldier)
                                   .ant_at(c.at_x - 1u, 7, AntRole::Soldier)
                                   .ant_at(c.at_x, 7, AntRole::Forager));
    add_predator(w, {c.at_x, 7}, c.kind, 0);
    w.site.predators.hp[0] = 100;  // the guards only scare it
    run_predator_block(w);
    ASSERT_EQ(w.site.predators.size(), 1u);
    EXPECT_EQ(w.site.predators.tile[0].x, c.x_after);
    EXPECT_EQ(w.predator_attacks, c.attacks ? 1u : 0u);
  }
}

// She is the only ant here and sits on the predator's own tile with an attack due, so nothing but
// her being the queen prevents it.
TEST(Predators, TheQueenIsNeverATarget) {
  World w = between_arrivals(TestWorld::chamber_and_shaft());
  ASSERT_TRUE(w.set_ant_position(w.queen.row, tile_centre(150, 7).x, tile_centre(150, 7).y));
  add_predator(w, {150, 7}, PredatorKind::GreenWoodpecker, 0);
  run_predator_block(w);
  EXPECT_EQ(w.predator_attacks, 0u);
  EXPECT_FLOAT_EQ(w.ants.health[w.queen.row], 1.0f);
}

TEST(Predators, AKilledAntDiesOnceWithItsEventsInOrder) {
  World w = between_arrivals(TestWorld::chamber_and_shaft().ant_at(151, 7, AntRole::Forager));
  // Less than the 0.55 an attack costs, so one attack is fatal.
  w.ants.health[worker(0)] = 0.5f;
  // Taken before the run because the dead ant's row is removed, and the handle is then the only
  // way to match the events to it.
  const AntHandle prey = w.ants.handle[worker(0)];
  const size_t ants_before = w.ants.size();
  add_predator(w, {150, 7}, PredatorKind::GreenWoodpecker, 0);
  run_predator_block(w);
  EXPECT_EQ(w.ants.size(), ants_before - 1);
  EXPECT_EQ(w.deaths, 1u);
  EXPECT_EQ(w.ants_killed_by_predators, 1u);
  EXPECT_EQ(event_kinds(w), (std::vector<WorldEventKind>{WorldEventKind::PredatorAttacked,
                                                         WorldEventKind::PredatorKilledAnt,
                                                         WorldEventKind::AntDied}));
  for (const WorldEvent& e : w.events) {
    EXPECT_EQ(e.ant, prey);
    EXPECT_EQ(e.cause, DeathCause::PredatorAttack);
    EXPECT_EQ(e.predator_kind, to_byte(PredatorKind::GreenWoodpecker));
  }
}

// The ground is rich in both cases, so only the light differs: in the dark the stay grows from
// 3,600 to 4,500 ticks, a quarter longer.
TEST(Predators, AWolfSpiderStaysLongerOnRichGroundInTheDark) {
  const struct {
    const char* what;
    uint64_t clock_step;
    uint32_t stays;
  } cases[] = {
      {"a moonless night", 60, 4'500},
      {"by day", 12 * 600 + 1, 3'600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = between_arrivals(TestWorld::chamber_and_shaft());
    test::set_time(w, 7, c.clock_step, 1);
    w.site.fields.organic_load[tile_index(300, 7)] = 1.0f;
    // Starting two short of the limit checks both sides of it: 4,498 becomes 4,499 and the spider
    // remains, then 4,500 and it leaves.
    add_predator(w, {300, 7}, PredatorKind::WolfSpider, c.stays - 2);
    run_predator_block(w);
    ASSERT_EQ(w.site.predators.size(), 1u);
    run_predator_block(w);
    EXPECT_TRUE(w.site.predators.empty());
    ASSERT_EQ(event_kinds(w), std::vector<WorldEventKind>{WorldEventKind::PredatorDeparted});
    EXPECT_EQ(w.events[0].cause, DeathCause::PredatorLifespan);
  }
}

}  // namespace
}  // namespace velmora::sim
