/*
 * Checks the upkeep an ant goes through on its turn: rest and energy, ageing, escape from
 * flooding, the course of an infection, and the log of recent health events. Nearly all cases
 * place a worker in a calm chamber, change a few values and run update_needs alone; one runs a
 * whole ant update to show that rest also holds back movement and behaviour. Fields are calmed
 * first and then raised at the ant's tile, so a change in the result comes from the value under
 * test. Several cases sit right at a threshold to fix which side it belongs to.
 */
#include "ants/physiology.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ants/movement.h"
#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

using test::calm_fields;
using test::draws_since;
using test::TurnOf;

// A worker in the chamber beside the nest (underground), fields calm, on a calendar step.
World chamber_ant(uint64_t site_tick = 600) {
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).build();
  calm_fields(w);
  test::set_time(w, site_tick, site_tick);
  return w;
}

// Runs upkeep without the behaviour step that follows it in a full tick, so a test sees the
// effects of update_needs by themselves.
void needs_of(World& w, size_t row) {
  TurnOf t(w);
  update_needs(t.turn, row);
}

TEST(Needs, RestAndEnergy) {
  const struct {
    const char* what;
    uint32_t rest;
    float energy, health;
    uint32_t rest_after;
    float energy_after;
  } cases[] = {
      {"resting regains energy", 10, 0.5f, 1.0f, 9, 0.5f + 0.04f},
      {"resting caps energy at 1", 10, 0.98f, 1.0f, 9, 1.0f},
      {"exhaustion starts a rest, energy unchanged", 0, 0.05f, 1.0f, 25, 0.05f},
      {"underground and unwell starts a rest at once", 0, 0.5f, 0.5f, 24, 0.5f + 0.04f},
      {"awake underground tires slowly", 0, 0.5f, 1.0f, 0, 0.5f - 0.00075f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = chamber_ant();
    const size_t a = worker(0);
    w.ants.rest_ticks[a] = c.rest;
    w.ants.energy[a] = c.energy;
    w.ants.health[a] = c.health;
    needs_of(w, a);
    EXPECT_EQ(w.ants.rest_ticks[a], c.rest_after);
    // Floats are compared exactly, so the expected values are written as the same sums and
    // differences in float; a rounded decimal could differ in the last bit.
    EXPECT_EQ(w.ants.energy[a], c.energy_after);
  }
}

TEST(Needs, ARestingAntNeitherMovesNorChangesState) {
  for (const uint32_t rest : {10u, 0u}) {
    SCOPED_TRACE(rest);
    World w = chamber_ant();
    const size_t a = worker(0);
    w.ants.rest_ticks[a] = rest;
    w.ants.energy[a] = rest == 0 ? 0.05f : 0.5f;  // an exhausted ant starts resting this tick
    const Vec2f at = w.ants.position[a];
    const uint32_t age = w.ants.age[a];
    test::run_ant_update(w);
    EXPECT_EQ(w.ants.position[a], at);
    EXPECT_EQ(w.ants.behaviour_state[a], BehaviourState::Wander);
    EXPECT_EQ(w.ants.age[a], age + 1);  // its needs still advance
  }
}

// At pace 60 a calendar step falls on site ticks divisible by 60: 120 ages the ant, while 121 and
// 179 do not. At pace 1 every tick is a step.
TEST(Needs, AgeAdvancesOnlyOnCalendarSteps) {
  const struct {
    uint64_t site_tick, pace;
    uint32_t aged;
  } cases[] = {{7, 1, 1}, {120, 60, 1}, {121, 60, 0}, {179, 60, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.site_tick << " at pace " << c.pace);
    World w = chamber_ant();
    test::set_time(w, c.site_tick, c.site_tick / c.pace, c.pace);
    const size_t a = worker(0);
    const float energy = w.ants.energy[a];
    needs_of(w, a);
    EXPECT_EQ(w.ants.age[a], c.aged);
    EXPECT_LT(w.ants.energy[a], energy);  // energy is spent on every tick
  }
}

// Escaping overrides what the ant was doing: its rest, grooming target and dig target are all
// cleared and it goes back to wandering.
TEST(Needs, FloodEscape) {
  const struct {
    const char* what;
    float health;
    bool escapes;
  } cases[] = {{"moves to dry ground", 1.0f, true}, {"too weak to struggle", 1.1920929e-7f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = chamber_ant();
    const size_t a = worker(0);
    w.site.flood_flags[tile_index(99, 41)] = 1;
    w.ants.health[a] = c.health;
    w.ants.heading[a] = Heading{1, 1};
    w.ants.behaviour_state[a] = BehaviourState::Allogrooming;
    // The queen's handle merely fills the field, so that there is a target for the escape to
    // clear.
    w.ants.groom_target[a] = w.ants.handle[0];
    w.ants.dig_target[a] = TilePos{99, 42};
    // A resting ant must still flee, so upkeep cannot stop at the rest before it has looked at the
    // water.
    w.ants.rest_ticks[a] = 5;
    needs_of(w, a);
    if (c.escapes) {
      EXPECT_EQ(w.ants.health[a], 1.0f - 0.0002f);        // the flood drains on calendar steps
      EXPECT_EQ(ant_tile(w.ants, a), (TilePos{99, 40}));  // up first
      EXPECT_EQ(w.ants.behaviour_state[a], BehaviourState::Wander);
      EXPECT_FALSE(w.ants.groom_target[a].has_value());
      EXPECT_FALSE(w.ants.dig_target[a].has_value());
      EXPECT_EQ(w.ants.rest_ticks[a], 0u);
    } else {
      EXPECT_EQ(ant_tile(w.ants, a), (TilePos{99, 41}));
      EXPECT_EQ(w.ants.behaviour_state[a], BehaviourState::Allogrooming);
    }
    // The move up to (99, 40) leaves the heading alone, unlike the ordinary movers, which set it
    // to the step just taken.
    EXPECT_EQ(w.ants.heading[a], (Heading{1, 1}));
  }
}

// The infection clock rises by one per calendar step. Health starts to drain on the step that
// begins at 600, so going from 599 to 600 costs nothing. Reaching 1'500 ends the infection: 1'499
// still pays that step's drain, then the clock returns to 0 and the reserve rises to 0.6.
TEST(Needs, InfectionCourse) {
  const struct {
    uint32_t ticks;
    uint32_t ticks_after;
    float health_after;
    bool recovered;
  } cases[] = {
      {599, 600, 1.0f, false},
      {600, 601, 1.0f - 0.00012f, false},
      {1498, 1499, 1.0f - 0.00012f, false},
      {1499, 0, 1.0f - 0.00012f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    World w = chamber_ant();
    const size_t a = worker(0);
    w.ants.infected[a] = 1;
    w.ants.infection_ticks[a] = c.ticks;
    w.ants.immune_reserve[a] = 0.4f;
    needs_of(w, a);
    EXPECT_EQ(w.ants.infection_ticks[a], c.ticks_after);
    EXPECT_EQ(w.ants.health[a], c.health_after);
    EXPECT_EQ(w.ants.infected[a] == 0, c.recovered);
    EXPECT_EQ(w.ants.infections_survived[a], c.recovered ? 1u : 0u);
    EXPECT_EQ(w.infections_survived_total, c.recovered ? 1u : 0u);
    EXPECT_EQ(w.ants.immune_reserve[a], c.recovered ? 0.6f : 0.4f);
  }
}

// The bioburden just above 0.6 from which a hygiene turn's clearance lands exactly on 0.6.
float burden_clearing_to_threshold() {
  // Adding 0.00035 to 0.6 may round to a float that does not subtract back to exactly 0.6, so the
  // search climbs one float at a time until the subtraction itself gives 0.6.
  float b = 0.6f;
  while ((b - 0.00035f) != 0.6f) b = std::nextafter(b, 1.0f);
  return b;
}

// An event is logged when a value crosses its threshold, not while it stays on one side. A burden
// of exactly 0.6 counts as clear and a reserve of exactly 0.25 as sound, so both can be the
// starting point of a fall or the end of a recovery.
TEST(Needs, RecentEventRing) {
  const struct {
    const char* what;
    float bioburden, reserve, microbes;
    BehaviourState state;
    RecentEventKind kind;
  } cases[] = {
      {"burden crosses 0.6: exposure", 0.6f, 1.0f, 1.0f, BehaviourState::Wander,
       RecentEventKind::Exposure},
      {"reserve falls below 0.25: impaired", 0.0f, 0.25f, 0.9f, BehaviourState::Wander,
       RecentEventKind::Impaired},
      {"reserve climbs back to 0.25: recovered", 0.0f, 0.24996f, 0.0f, BehaviourState::Wander,
       RecentEventKind::Recovered},
      {"burden clears to exactly 0.6: recovered", burden_clearing_to_threshold(), 1.0f, 0.0f,
       BehaviourState::Hygiene, RecentEventKind::Recovered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The tick 70'000 does not fit in 16 bits, so an event time cut to that width would fail the
    // comparison below.
    World w = chamber_ant(70'000);
    const size_t a = worker(0);
    w.ants.bioburden[a] = c.bioburden;
    w.ants.immune_reserve[a] = c.reserve;
    w.ants.behaviour_state[a] = c.state;
    // Slot 3 is the last of the ring, so this one write also shows the index wrapping to 0.
    w.ants.recent_events_next[a] = 3;
    w.site.fields.microbial_pressure[tile_index(99, 41)] = c.microbes;
    const float health = w.ants.health[a];
    needs_of(w, a);
    EXPECT_EQ(w.ants.recent_events[a][3], (RecentEvent{c.kind, 70'000}));
    EXPECT_EQ(w.ants.recent_events_next[a], 0);
    if (c.state == BehaviourState::Hygiene) {
      EXPECT_EQ(w.ants.bioburden[a], 0.6f);
      EXPECT_EQ(w.ants.health[a], health);  // nothing drained at the threshold
      EXPECT_EQ(w.ants.immune_reserve[a], c.reserve);
    }
  }
}

// Whether a draw is made matters as much as its result, because it moves the shared generator. A
// source on the next tile costs a draw even when the reserve makes the chance 0, but microbes cost
// one only if the reserve is below full after their toll; 1.001 leaves enough to stay full.
TEST(Needs, InfectionDraws) {
  const struct {
    const char* what;
    float reserve, microbes;
    TilePos source;  // an infectious nestmate
    int draws;
  } cases[] = {
      {"a source beside the ant: a draw even at chance 0", 1.0f, 0.0f, {100, 41}, 1},
      {"a source two tiles off: no draw", 0.5f, 0.0f, {101, 41}, 0},
      {"microbes with a reserve still full after their toll: no draw", 1.001f, 0.9f, {101, 41}, 0},
      {"microbes with a partial reserve: one draw", 0.5f, 0.9f, {101, 41}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().ant_at(99, 41).ant_at(c.source.x, c.source.y).build();
    calm_fields(w);
    test::set_time(w, 600, 600);
    const size_t a = worker(0), source = worker(1);
    w.ants.infected[source] = 1;
    w.ants.infection_ticks[source] = 700;
    w.ants.immune_reserve[a] = c.reserve;
    w.site.fields.microbial_pressure[tile_index(99, 41)] = c.microbes;
    TurnOf t(w);
    const ColonyRng before = w.rng;
    // The source's own turn is not run, so it stays on its tile and the count holds the draws of
    // the tested ant alone.
    update_needs(t.turn, a);
    EXPECT_EQ(draws_since(before, w.rng), c.draws);
  }
}

}  // namespace
}  // namespace velmora::sim
