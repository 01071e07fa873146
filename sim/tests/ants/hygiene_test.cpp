/*
 * Checks when nurses leave wandering to freshen air, clean ground or groom an infected nestmate,
 * and what ends that work. Some tests set fields and ant rows by hand and call a single step
 * through a TurnOf. Others run a whole ant update, where needs, choice of task and the task itself
 * follow one another in one tick. The whole-tick tests rely on ants acting in row order, so the
 * order in which a test places its ants matters. Draws are counted because the ants share one
 * generator, and an extra draw would shift what later ants get.
 */
#include "ants/hygiene.h"

#include <gtest/gtest.h>

#include "ants/movement.h"
#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

using test::calm_fields;
using test::draws_since;
using test::TurnOf;

// Nurses and nestmates in the chamber, the queen resting, fields calm, on a calendar step.
World chamber_with(std::initializer_list<TilePos> ants) {
  auto t = TestWorld::chamber_and_shaft();
  // Rows follow the order of the list, after the queen in row 0, so worker(0) is the first tile a
  // test names.
  for (const TilePos& a : ants) t.ant_at(a.x, a.y, AntRole::Nurse);
  World w = t.build();
  w.ants.rest_ticks[0] = 1'000;
  calm_fields(w);
  test::set_time(w, 600, 600);
  return w;
}

void infect(World& w, size_t row, uint32_t ticks) {
  w.ants.infected[row] = 1;
  w.ants.infection_ticks[row] = ticks;
}

// The limits are strict: 0.29 oxygen sends the nurse to ventilate, while exactly 0.3 leaves her
// wandering. The last case breaks both an air and a ground limit at once and shows that air is
// decided first.
TEST(CareRetask, AirAndGroundThresholds) {
  const struct {
    const char* what;
    float oxygen, co2, microbes, organic;
    BehaviourState after;
  } cases[] = {
      {"fresh and clean", 0.9f, 0.0f, 0.0f, 0.0f, BehaviourState::Wander},
      {"oxygen below 0.3", 0.29f, 0.0f, 0.0f, 0.0f, BehaviourState::Ventilate},
      {"oxygen at 0.3", 0.3f, 0.0f, 0.0f, 0.0f, BehaviourState::Wander},
      {"carbon dioxide above 0.68", 0.9f, 0.69f, 0.0f, 0.0f, BehaviourState::Ventilate},
      {"carbon dioxide at 0.68", 0.9f, 0.68f, 0.0f, 0.0f, BehaviourState::Wander},
      {"microbes above 0.55", 0.9f, 0.0f, 0.56f, 0.0f, BehaviourState::Hygiene},
      {"organic load above 0.6", 0.9f, 0.0f, 0.0f, 0.61f, BehaviourState::Hygiene},
      {"organic load at 0.6", 0.9f, 0.0f, 0.0f, 0.6f, BehaviourState::Wander},
      {"stale and dirty: air first", 0.2f, 0.0f, 0.9f, 0.0f, BehaviourState::Ventilate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = chamber_with({{99, 41}});
    const size_t i = tile_index(99, 41), a = worker(0);
    FieldGrids& f = w.site.fields;
    f.oxygen[i] = c.oxygen;
    f.carbon_dioxide[i] = c.co2;
    f.microbial_pressure[i] = c.microbes;
    f.organic_load[i] = c.organic;
    TurnOf t(w);
    retask_for_care(t.turn, a);
    EXPECT_EQ(w.ants.behaviour_state[a], c.after);
  }
}

// Work stops at stricter marks than those that start it: ventilation begins below 0.3 oxygen but
// ends at 0.42, so an ant does not flip back and forth around one value. Both readings of a task
// must be good, as 0.42 oxygen with 0.56 carbon dioxide would not do. Whatever the readings, an
// age that is a multiple of the cadence also ends the work: 192 is 2 * 96 and 256 is 2 * 128,
// whereas age 5 is a multiple of neither.
TEST(CareSteps, VentilateAndHygieneEndOnAirGroundOrCadence) {
  const struct {
    const char* what;
    BehaviourState state;
    float oxygen, co2, organic, microbes;
    uint32_t age;  // the cadence value is the age at pace 1, p 0
    BehaviourState after;
    bool wanders;
  } cases[] = {
      {"air good enough", BehaviourState::Ventilate, 0.42f, 0.55f, 0, 0, 5, BehaviourState::Wander,
       false},
      {"oxygen short", BehaviourState::Ventilate, 0.41f, 0.55f, 0, 0, 5, BehaviourState::Ventilate,
       true},
      {"carbon dioxide high", BehaviourState::Ventilate, 0.9f, 0.56f, 0, 0, 5,
       BehaviourState::Ventilate, true},
      {"on the cadence of 96", BehaviourState::Ventilate, 0.1f, 0.9f, 0, 0, 192,
       BehaviourState::Wander, false},
      {"ground clean enough", BehaviourState::Hygiene, 0.9f, 0, 0.35f, 0.3f, 5,
       BehaviourState::Wander, false},
      {"organic load high", BehaviourState::Hygiene, 0.9f, 0, 0.36f, 0.0f, 5,
       BehaviourState::Hygiene, true},
      {"on the cadence of 128", BehaviourState::Hygiene, 0.9f, 0, 0.9f, 0.9f, 256,
       BehaviourState::Wander, false},
      {"96 is not the cleaners' cadence", BehaviourState::Hygiene, 0.9f, 0, 0.9f, 0.9f, 96,
       BehaviourState::Hygiene, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = chamber_with({{99, 41}});
    const size_t i = tile_index(99, 41), a = worker(0);
    FieldGrids& f = w.site.fields;
    f.oxygen[i] = c.oxygen;
    f.carbon_dioxide[i] = c.co2;
    f.organic_load[i] = c.organic;
    f.microbial_pressure[i] = c.microbes;
    w.ants.age[a] = c.age;
    TurnOf t(w);
    const ColonyRng before = w.rng;
    const BehaviourState next =
        c.state == BehaviourState::Ventilate ? ventilate_step(t.turn, a) : hygiene_step(t.turn, a);
    EXPECT_EQ(next, c.after);
    // An ant that carries on takes a wandering step, which draws once or twice depending on
    // whether it turns, so the check is for some draw and not for a fixed number.
    EXPECT_EQ(draws_since(before, w.rng) > 0, c.wanders);
  }
}

// One turn of grooming takes 20 off the patient's infection ticks, and an infection of 20 or less
// is cured: 21 leaves 1, 100 leaves 80. A cure also lifts the immune reserve to 0.6 and adds to
// both the ant's and the colony's count.
TEST(Grooming, CuresOrRelievesWithOneDrawPerTurn) {
  const struct {
    uint32_t ticks, ticks_after;
    bool cured;
  } cases[] = {{20, 0, true}, {1, 0, true}, {21, 1, false}, {100, 80, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    World w = chamber_with({{99, 41}, {101, 41}});
    const size_t groomer = worker(0), patient = worker(1);
    infect(w, patient, c.ticks);
    w.ants.immune_reserve[patient] = 0.3f;
    w.ants.groom_target[groomer] = w.ants.handle[patient];
    w.ants.behaviour_state[groomer] = BehaviourState::Allogrooming;
    TurnOf t(w);
    const ColonyRng before = w.rng;
    // The groomer stays in the bout even on the turn that cures; the next turn finds a healthy
    // target and ends it.
    EXPECT_EQ(allogrooming_step(t.turn, groomer), BehaviourState::Allogrooming);
    EXPECT_EQ(draws_since(before, w.rng), 1);
    EXPECT_EQ(w.ants.infection_ticks[patient], c.ticks_after);
    EXPECT_EQ(w.ants.infected[patient] == 0, c.cured);
    EXPECT_EQ(w.ants.infections_survived[patient], c.cured ? 1u : 0u);
    EXPECT_EQ(w.infections_survived_total, c.cured ? 1u : 0u);
    EXPECT_EQ(w.ants.immune_reserve[patient], c.cured ? 0.6f : 0.3f);
    if (c.cured) {
      EXPECT_EQ(w.ants.recent_events[patient][0], (RecentEvent{RecentEventKind::Recovered, 600}));
    }
    EXPECT_EQ(w.ants.groom_clock[groomer], 1u);
    EXPECT_EQ(w.ants.energy[groomer], 1.0f - 0.0005f);
  }
}

// A bout that reaches 600 turns drops its target but keeps its clock, which then falls by one per
// tick and holds the nurse back from grooming until it is 0.
TEST(Grooming, ABoutEndsAtSixHundredAndTheClockMustRunDown) {
  World w = chamber_with({{99, 41}, {101, 41}});
  const size_t groomer = worker(0), patient = worker(1);
  // At 20 ticks a turn, 1'000 is far too long an infection to be cured here, and it is also short
  // of healing by itself, so the patient stays in need of care through every round below.
  infect(w, patient, 1'000);
  w.ants.rest_ticks[patient] = 1'000;
  w.ants.groom_target[groomer] = w.ants.handle[patient];
  w.ants.groom_clock[groomer] = 599;
  {
    // The inner block ends this turn before the whole updates below run on the same world.
    TurnOf t(w);
    EXPECT_EQ(allogrooming_step(t.turn, groomer), BehaviourState::Wander);
  }
  EXPECT_EQ(w.ants.groom_clock[groomer], 600u);
  EXPECT_FALSE(w.ants.groom_target[groomer].has_value());

  // With its clock still running down the nurse is not sent to groom; at 0 it is.
  for (const uint32_t clock : {600u, 2u, 1u}) {
    SCOPED_TRACE(clock);
    w.ants.behaviour_state[groomer] = BehaviourState::Wander;
    // A nurse not sent to groom may wander off, so she is put back within reach of the patient
    // before each round.
    w.ants.position[groomer] = tile_centre(99, 41);
    w.ants.groom_clock[groomer] = clock;
    w.ants.groom_target[groomer] = std::nullopt;
    test::run_ant_update(w);
    // Starting from 1, the clock falls to 0, the nurse is sent to groom, and her first turn counts
    // it up to 1 again, all in one tick. Starting from 600 it simply becomes 599.
    EXPECT_EQ(w.ants.groom_clock[groomer], clock == 1 ? 1u : clock - 1);
    EXPECT_EQ(w.ants.behaviour_state[groomer] == BehaviourState::Allogrooming, clock == 1);
  }
}

// The patient here was never infected. Unlike a bout that runs its full length, this one resets
// the clock from 40 to 0, so the nurse has no wait before she can groom again, and it ends without
// a draw.
TEST(Grooming, AStaleOrCuredTargetEndsTheBout) {
  World w = chamber_with({{99, 41}, {101, 41}});
  const size_t groomer = worker(0), patient = worker(1);
  w.ants.groom_target[groomer] = w.ants.handle[patient];
  w.ants.groom_clock[groomer] = 40;
  TurnOf t(w);
  const ColonyRng before = w.rng;
  EXPECT_EQ(allogrooming_step(t.turn, groomer), BehaviourState::Wander);
  EXPECT_FALSE(w.ants.groom_target[groomer].has_value());
  EXPECT_EQ(w.ants.groom_clock[groomer], 0u);
  EXPECT_EQ(draws_since(before, w.rng), 0);
}

TEST(Grooming, PatientsAreFoundInWindowOrderAndKeptCurrent) {
  // The nurse at (100, 41); a patient below-left in row order comes before one two rows up,
  // but the window is searched from the top row down.
  World w = chamber_with({{99, 41}, {100, 39}, {100, 41}, {101, 41}});
  // The lower patient has the earlier row, so a search by ant row would choose it and fail the
  // test.
  const size_t low_patient = worker(0), high_patient = worker(1), nurse = worker(2),
               second_nurse = worker(3);
  infect(w, low_patient, 700);
  infect(w, high_patient, 700);
  // Resting patients stay on their tiles, so both are still in the window when the nurse's turn
  // comes.
  w.ants.rest_ticks[low_patient] = 1'000;
  w.ants.rest_ticks[high_patient] = 1'000;
  // With a clock of 5 the second nurse cannot start a bout this tick, which keeps the colony's
  // total at exactly one session.
  w.ants.groom_clock[second_nurse] = 5;  // still running down
  test::run_ant_update(w);
  EXPECT_EQ(w.ants.groom_target[nurse], w.ants.handle[high_patient]);
  EXPECT_EQ(w.ants.behaviour_state[nurse], BehaviourState::Allogrooming);
  EXPECT_EQ(w.ants.grooming_sessions[nurse], 1u);
  EXPECT_EQ(w.grooming_sessions_total, 1u);
}

// The groomer in row 0 cures the patient, whose 5 ticks are within one turn's 20, before the nurse
// in row 2 looks around. A list of patients fixed at the start of the tick would still send her.
TEST(Grooming, APatientCuredEarlierInTheTickIsNotSoughtAgain) {
  World w = chamber_with({{99, 41}, {100, 41}, {101, 41}});
  const size_t groomer = worker(0), patient = worker(1), late_nurse = worker(2);
  infect(w, patient, 5);
  w.ants.behaviour_state[groomer] = BehaviourState::Allogrooming;
  w.ants.groom_target[groomer] = w.ants.handle[patient];
  test::run_ant_update(w);
  EXPECT_EQ(w.ants.infected[patient], 0);
  EXPECT_NE(w.ants.behaviour_state[late_nurse], BehaviourState::Allogrooming);
  EXPECT_FALSE(w.ants.groom_target[late_nurse].has_value());
}

// A generator whose next draw is below the chance of catching an infection from a nestmate.
ColonyRng rng_that_infects() {
  for (uint64_t seed = 1;; ++seed) {
    // The draw is tried on a copy, so the returned generator still has that low draw ahead of it.
    ColonyRng r = ColonyRng::from_seed(seed);
    if (ColonyRng(r).next_unit_f32() < 0.001f) return r;
  }
}

TEST(Grooming, AnAntInfectedEarlierInTheTickIsFound) {
  // The new patient beside an infectious nestmate, out of the nurse's window but in its own.
  World w = TestWorld::chamber_and_shaft().fill(102, 41, 3, 1, TileMaterial::Tunnel).build();
  // The spawn order makes the patient act before the nurse, so the infection exists by the time
  // she searches. The source stands three columns from her and the patient two.
  for (const TilePos t : {TilePos{101, 41}, TilePos{102, 41}, TilePos{99, 41}}) {
    const Vec2f c = tile_centre(t.x, t.y);
    w.ants.spawn(c.x, c.y, AntRole::Nurse, BehaviourState::Wander, 128, 6'000'000, {});
  }
  calm_fields(w);
  test::set_time(w, 600, 600);
  const size_t patient = worker(0), source = worker(1), nurse = worker(2);
  // Resting keeps these ants in place and leaves the chosen low draw for the patient's infection
  // check.
  w.ants.rest_ticks[0] = w.ants.rest_ticks[patient] = w.ants.rest_ticks[source] = 1'000;
  // The chance of infection depends on the reserve and is 0 when that is full, so a full reserve
  // would defeat even the chosen draw.
  w.ants.immune_reserve[patient] = 0.0f;
  infect(w, source, 700);
  w.rng = rng_that_infects();
  test::run_ant_update(w);
  // The checks below mean nothing if the infection was not caught, so the test stops here in that
  // case.
  ASSERT_EQ(w.ants.infections_caught[patient], 1u);
  // The target is still set although the patient is already cured, since a bout is closed on the
  // groomer's next turn.
  EXPECT_EQ(w.ants.groom_target[nurse], w.ants.handle[patient]);
  EXPECT_EQ(w.ants.infections_survived[patient], 1u);  // a fresh infection is groomed away
}

}  // namespace
}  // namespace velmora::sim
