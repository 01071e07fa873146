/*
 * Runs the ant update on small built worlds and checks what the ants do and how many random draws
 * they take. Most tests place one ant beside a resting queen, run a single update and compare its
 * state, tile or generator with values worked out beforehand. Copies of the generator taken before
 * the update serve as the reference, so a draw added, dropped or reordered shows up even where the
 * ant's behaviour looks the same. The last two tests run a busy colony through whole ticks, for
 * repeatability and for allocations.
 */
#include "ants/ant_update.h"

#include <gtest/gtest.h>

#include "ants/movement.h"
#include "support/allocation_counter.h"
#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

using test::calm_fields;
using test::draws_since;
using test::run_ant_update;

// The length of the long runs; shorter under the sanitizers, which slow a tick many times over.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t LONG_RUN_TICKS = 300;
#else
constexpr uint64_t LONG_RUN_TICKS = 1'500;
#endif

// The chamber and shaft with a tunnel from the chamber's lower right corner out to (108, 41).
TestWorld with_gallery() {
  // Seven columns from 102, one row high, so x runs from 102 to 108; the winter cases at 104 and
  // 105 stand in it.
  return TestWorld::chamber_and_shaft().fill(102, 41, 7, 1, TileMaterial::Tunnel);
}

// The queen rests, so that only the ants under test act.
World quiet(World w) {
  // Row 0 is the queen, and her rest far outlasts the single update these tests run.
  w.ants.rest_ticks[0] = 1'000;
  calm_fields(w);
  return w;
}

// Each row gives an ant's role, state and tile, then the state expected after one update. The two
// wandering nurses bracket the winter limit: at 4 tiles out she stays, at 5 she turns for home.
TEST(AntUpdate, RoleGatingAndWinter) {
  const struct {
    const char* what;
    AntRole role;
    BehaviourState state;
    TilePos at;
    bool winter;
    BehaviourState after;
    // When false the tile goes unchecked, since a wandering ant may or may not have moved.
    bool stays;
  } cases[] = {
      {"a forager in FindBrood wanders instead",
       AntRole::Forager,
       BehaviourState::FindBrood,
       {99, 41},
       false,
       BehaviourState::Wander,
       false},
      {"a builder in winter drops its dig site",
       AntRole::Builder,
       BehaviourState::FindDigSite,
       {99, 41},
       true,
       BehaviourState::Wander,
       true},
      {"a nurse 5 tiles out in winter heads home",
       AntRole::Nurse,
       BehaviourState::Wander,
       {105, 41},
       true,
       BehaviourState::ReturnHome,
       true},
      {"a nurse 4 tiles out in winter stays",
       AntRole::Nurse,
       BehaviourState::Wander,
       {104, 41},
       true,
       BehaviourState::Wander,
       true},
      {"a nurse feeding larvae in winter stops",
       AntRole::Nurse,
       BehaviourState::FeedLarva,
       {99, 41},
       true,
       BehaviourState::Wander,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The brood lies on (99, 41), where the forager and the feeding nurse stand, so the check that
    // nothing is carried is made with an item within reach.
    World w =
        quiet(with_gallery().ant_at(c.at.x, c.at.y, c.role, c.state).brood_at(99, 41).build());
    if (c.winter) w.site.clock.winter_override = WinterOverride::Yes;
    const size_t a = worker(0);
    // Set for every role, though only the builder's rows check it: without a target and a
    // countdown to begin with, finding them cleared would prove nothing.
    w.ants.dig_target[a] = TilePos{99, 42};
    w.ants.dig_countdown[a] = 7;
    run_ant_update(w);
    EXPECT_EQ(w.ants.behaviour_state[a], c.after);
    EXPECT_FALSE(w.ants.carrying_brood[a].has_value());
    if (c.stays) {
      EXPECT_EQ(ant_tile(w.ants, a), c.at);
    }
    if (c.role == AntRole::Builder) {
      EXPECT_FALSE(w.ants.dig_target[a].has_value());
      EXPECT_EQ(w.ants.dig_countdown[a], 0u);
    }
  }
}

// The ant's age in ticks decides when it stirs, and at a pace above 1 the ticks into the current
// clock step count as well. Sums of 20 and 200 stir it; 19 and 187 (3 x 60 + 7) leave it idle.
TEST(AntUpdate, IdleStirsOnItsCadence) {
  const struct {
    uint64_t site_tick, pace;
    uint32_t age;
    BehaviourState after;
  } cases[] = {
      {100, 1, 19, BehaviourState::Wander},  // aged to 20 first
      {100, 1, 18, BehaviourState::Idle},
      {60 * 5 + 20, 60, 3, BehaviourState::Wander},  // 3 x 60 + 20
      {60 * 5 + 7, 60, 3, BehaviourState::Idle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tick " << c.site_tick << " age " << c.age);
    World w = quiet(TestWorld::chamber_and_shaft()
                        .ant_at(99, 41, AntRole::Nurse, BehaviourState::Idle)
                        .build());
    // The clock step is the site tick divided by the pace, rounded down: 320 / 60 gives step 5
    // with 20 ticks left over.
    test::set_time(w, c.site_tick, c.site_tick / c.pace, c.pace);
    const size_t a = worker(0);
    w.ants.age[a] = c.age;
    run_ant_update(w);
    // An ant that stirs takes its wandering step in the next turn, not this one.
    EXPECT_EQ(w.ants.behaviour_state[a], c.after);
    EXPECT_EQ(ant_tile(w.ants, a), (TilePos{99, 41}));
  }
}

TEST(AntUpdate, ASoldierWithNothingToDefendWandersTwice) {
  World w = quiet(TestWorld::layered().ant_at(50, 7, AntRole::Soldier).build());
  const size_t a = worker(0);
  // Copied before the update, so both worlds start from the same position and generator. Two
  // wander steps made by hand on the copy must then match the soldier's whole turn, and equal
  // generators show that it drew nothing more.
  World replica = w;
  wander_step(test::ground_of(replica), replica.ants, a, replica.rng);
  wander_step(test::ground_of(replica), replica.ants, a, replica.rng);
  run_ant_update(w);
  EXPECT_EQ(w.ants.position[a], replica.ants.position[a]);
  EXPECT_EQ(w.rng, replica.rng);
  EXPECT_EQ(w.ants.behaviour_state[a], BehaviourState::Wander);
}

TEST(AntUpdate, ASoldierClimbsTheAlarmGradient) {
  World w = quiet(TestWorld::layered().ant_at(50, 7, AntRole::Soldier).build());
  const size_t a = worker(0);
  // The soldier's own tile carries alarm too, so it has to pick the stronger neighbour rather than
  // merely step onto a marked tile.
  w.alarm.values.set(tile_index(50, 7), 0.5f);
  w.alarm.values.set(tile_index(51, 7), 0.7f);
  const ColonyRng before = w.rng;
  run_ant_update(w);
  EXPECT_EQ(ant_tile(w.ants, a), (TilePos{51, 7}));
  // Following the gradient is free of chance: a single draw here would shift every later random
  // choice of the colony.
  EXPECT_EQ(draws_since(before, w.rng), 0);
}

// A forager on the surface with a full crop and no food in sight, at the given clock step.
World foraging_world(uint64_t clock_step, float rain_outlook) {
  World w = quiet(TestWorld::layered().ant_at(50, 7, AntRole::Forager).build());
  test::set_time(w, clock_step, clock_step);
  w.site.rain_outlook = rain_outlook;
  return w;
}

// The draws a forager's sortie test makes after its wandering step, worked out by hand.
int sortie_draws(ColonyRng rng, const World& w, float boldness) {
  // Replays the wandering step on a copy of the generator, so that the night test below sees the
  // same number as the ant will. Boldness 0 gives a chance of 0.08 and boldness 1 gives 0.12; a
  // hit costs a second draw.
  const float q = (boldness * 0.5f + 1.0f) * 0.08f;
  if (static_cast<double>(q) > rng.next_unit_f64()) rng.next_u64();
  int draws = 0;
  const SimClock& clock = w.site.clock;
  if (clock.sunlight(false) <= 0.0f) {
    ++draws;
    // The chance of going out at night rises from 0.35 without light to 0.75 once the ambient
    // light reaches 0.85. A forager that fails this draw stays, and the outlook is not drawn.
    const float moon = std::min(clock.ambient_light() / 0.85f, 1.0f);
    if (!(0.35f + 0.4f * moon > rng.next_unit_f32())) return draws;
  }
  // An outlook of 1.0 gives 0 and no draw; 0.55 gives about 1 and one draw.
  if ((1.0f - w.site.rain_outlook) / 0.45f > 1.1920929e-7f) ++draws;
  return draws;
}

TEST(AntUpdate, ForagerSortieDraws) {
  const struct {
    const char* what;
    uint64_t clock_step;
    float rain_outlook;
  } cases[] = {
      {"by day, fine weather: no draw", 12 * 600, 1.0f},
      {"by day, rain due: the outlook draw", 12 * 600, 0.55f},
      {"at night: the night draw", 60, 1.0f},
      {"at night, rain due: both", 60, 0.55f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = foraging_world(c.clock_step, c.rain_outlook);
    const size_t a = worker(0);
    const ColonyRng before = w.rng;
    ColonyRng wander = before;
    const float q = (w.ants.boldness[a] * 0.5f + 1.0f) * 0.08f;
    // Counts the wandering step's own draws, which sortie_draws replays but leaves out of its
    // result.
    const int wander_draws = static_cast<double>(q) > wander.next_unit_f64() ? 2 : 1;
    const int expected = wander_draws + sortie_draws(before, w, w.ants.boldness[a]);
    run_ant_update(w);
    EXPECT_EQ(draws_since(before, w.rng), expected);
  }
}

// Every role and most states at once, with patients, ripe corpses and brood.
TestWorld busy_ant_colony() {
  auto t = with_gallery().natural_weather().world_seed(5);
  const AntRole roles[] = {AntRole::Nurse, AntRole::Builder, AntRole::Forager, AntRole::Soldier};
  // Sixteen ants, four of each role, fill the nine tiles from (99, 39) to (101, 41) and start
  // over, so seven tiles hold two.
  for (uint32_t i = 0; i < 16; ++i) t.ant_at(99 + i % 3, 39 + (i / 3) % 3, roles[i % 4]);
  for (uint32_t i = 0; i < 4; ++i) t.ant_at(40 + i, 7, AntRole::Forager);
  for (uint16_t i = 0; i < 5; ++i) {
    // Even numbers are eggs and odd ones larvae: three eggs and two larvae over three tiles.
    t.brood_at(uint16_t(99 + i % 3), 41, i % 2 ? BroodStage::Larva : BroodStage::Egg);
  }
  return t.food_at(60, 7);
}

World busy_ant_world() {
  World w = busy_ant_colony().build();
  w.ants.infected[worker(1)] = 1;
  // One infection is far along and the other recent, so the two patients are at different stages
  // during the run.
  w.ants.infection_ticks[worker(1)] = 900;
  w.ants.infected[worker(6)] = 1;
  w.ants.infection_ticks[worker(6)] = 10;
  w.site.corpses.add(105, 41, 1);
  w.site.corpses.age[0] = 3'000;
  w.site.corpses.add(30, 7, 1);
  w.site.corpses.age[1] = 3'000;
  w.site.fields.carbon_dioxide[tile_index(101, 41)] = 0.9f;
  return w;
}

TEST(AntUpdate, SameColonySameDigest) {
  World a = busy_ant_world();
  World b = busy_ant_world();
  test::run_ticks(a, LONG_RUN_TICKS);
  test::run_ticks(b, LONG_RUN_TICKS);
  EXPECT_EQ(a.state_hash(), b.state_hash());
  // Guards against an empty pass: two worlds in which nothing happened would also agree.
  EXPECT_NE(a.state_hash(), busy_ant_world().state_hash());
}

TEST(AntUpdate, SettledTicksAllocateNothingWhileAntsAct) {
  World w = busy_ant_world();
  // The first 30 ticks let the work buffers grow; the counter is created only afterwards, so that
  // growth is not counted.
  test::run_ticks(w, 30);
  ::velmora::test::AllocationCounter counter;
  test::run_ticks(w, 30);
  EXPECT_EQ(counter.bytes(), 0u);
}

}  // namespace
}  // namespace velmora::sim
