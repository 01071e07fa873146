/*
 * Exercises the nurse's loop of finding brood, carrying it, placing it and feeding larvae, on a
 * small world in which nothing but the nurses changes the outcome. Two tests run whole ant
 * updates, so the state left by one turn selects the step of the next. The others write the
 * carried row into the ant by hand and call a single step through TurnOf, which isolates that
 * step's choice. Brood is addressed by its row in the store, in the order it was added, and the
 * carrier's link and the item's tile have to agree after each step.
 */
#include "ants/brood_care.h"

#include <gtest/gtest.h>

#include "ants/movement.h"
#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

using test::calm_fields;
using test::TurnOf;

// A nursery three tiles wide (99..101, 36..46) around the nest entrance (100, 40), every tile of
// it standable. The queen rests; the fields are calm and equally warm; the clock sits between
// calendar steps so the needs stay still.
TestWorld nursery() {
  return TestWorld::chamber_and_shaft().fill(99, 36, 3, 11, TileMaterial::Chamber);
}

using test::settle;

TEST(BroodCare, ANurseCarriesAnEggDownPlacesItAndFeedsALarva) {
  // The egg is added first and so is brood row 0, the larva row 1; the indices below rely on this
  // order.
  World w = settle(nursery()
                       .ant_at(101, 40, AntRole::Nurse, BehaviourState::FindBrood)
                       .brood_at(101, 40, BroodStage::Egg)
                       .brood_at(100, 44, BroodStage::Larva)
                       .build());
  const size_t nurse = worker(0);
  // Read before the first turn, so the later checks show that carrying and placing cost no food
  // and that feeding costs exactly one unit.
  const uint8_t crop = w.ants.crop[nurse];

  // The egg shares the nurse's tile, so one turn is enough to find it and pick it up.
  test::run_ant_update(w);
  ASSERT_EQ(w.ants.behaviour_state[nurse], BehaviourState::CarryBrood);
  EXPECT_EQ(w.ants.carrying_brood[nurse], std::optional<uint64_t>(0));

  int turns = 0;
  // The bound stops a nurse that never arrives from hanging the test; the assertion after the loop
  // then reports it. The tile check inside also covers the turn on which the state changes to
  // PlaceBrood.
  while (w.ants.behaviour_state[nurse] != BehaviourState::PlaceBrood && ++turns < 50) {
    test::run_ant_update(w);
    EXPECT_EQ(w.brood.tile[0], ant_tile(w.ants, nurse));  // the egg travels with its carrier
  }
  ASSERT_EQ(w.ants.behaviour_state[nurse], BehaviourState::PlaceBrood);
  test::run_ant_update(w);
  EXPECT_EQ(w.ants.behaviour_state[nurse], BehaviourState::FeedLarva);
  EXPECT_FALSE(w.ants.carrying_brood[nurse].has_value());
  // The entrance is on row 40, so the egg has to lie on row 43, the preferred row for eggs.
  EXPECT_EQ(w.brood.tile[0].y, w.nest_entrance.y + 3);
  EXPECT_EQ(w.ants.brood_moved[nurse], 1u);

  // The larva at (100, 44) lies beside the spot the egg went down.
  ASSERT_LE(tile_distance(ant_tile(w.ants, nurse), w.brood.tile[1]), 1);
  test::run_ant_update(w);
  EXPECT_EQ(w.ants.crop[nurse], crop - 1);
  EXPECT_EQ(w.brood.fed[1], 1);
  EXPECT_EQ(w.ants.behaviour_state[nurse], BehaviourState::FeedLarva);
  // This second turn in FeedLarva finds the larva already fed, so it takes nothing from the crop
  // and sends the nurse back to searching.
  test::run_ant_update(w);
  EXPECT_EQ(w.ants.crop[nurse], crop - 1);  // fed once only
  EXPECT_EQ(w.ants.behaviour_state[nurse], BehaviourState::FindBrood);
}

TEST(BroodCare, ASecondNurseSkipsTheItemClaimedThisTick) {
  // Both nurses stand one tile from the same item and act within one update. Worker 0 goes first
  // and takes it; worker 1 must already see that claim, otherwise two ants would carry one row.
  World w = settle(nursery()
                       .ant_at(99, 41, AntRole::Nurse, BehaviourState::FindBrood)
                       .ant_at(101, 41, AntRole::Nurse, BehaviourState::FindBrood)
                       .brood_at(100, 41)
                       .build());
  test::run_ant_update(w);
  EXPECT_EQ(w.ants.carrying_brood[worker(0)], std::optional<uint64_t>(0));
  EXPECT_EQ(w.ants.behaviour_state[worker(0)], BehaviourState::CarryBrood);
  EXPECT_FALSE(w.ants.carrying_brood[worker(1)].has_value());
  EXPECT_EQ(w.ants.behaviour_state[worker(1)], BehaviourState::Wander);
}

TEST(BroodCare, PreferredRowsAndTheFarPenalty) {
  // The target lies at most two rows from the carrier in these cases. The pupa prefers row 37, but
  // from row 41 the carrier heads for row 39; the egg's row 43 and the larva's row 40 are reached
  // exactly.
  const struct {
    const char* what;
    BroodStage stage;
    TilePos at;
    TilePos target;  // where the carrier heads: the window's best tile
  } cases[] = {
      {"an egg goes three rows below the entrance", BroodStage::Egg, {100, 41}, {99, 43}},
      {"a pupa three rows above", BroodStage::Pupa, {100, 41}, {99, 39}},
      {"a larva on the entrance row", BroodStage::Larva, {100, 42}, {99, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = settle(nursery()
                         .ant_at(c.at.x, c.at.y, AntRole::Nurse, BehaviourState::CarryBrood)
                         .brood_at(c.at.x, c.at.y, c.stage)
                         .build());
    const size_t nurse = worker(0);
    // The world is built without a pickup, so the link that CarryBrood relies on is set here.
    w.ants.carrying_brood[nurse] = 0;
    AntSearchScratch scratch;
    // The expected move comes from the same path search over the same ground, so the test fixes
    // the choice of target and not a particular route to it.
    const auto expected = bfs_next_step(test::ground_of(w), c.at, c.target, scratch);
    TurnOf t(w);
    EXPECT_EQ(carry_brood_step(t.turn, nurse), BehaviourState::CarryBrood);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(ant_tile(w.ants, nurse), *expected);
  }
}

TEST(BroodCare, DryGroundSendsTheItemToAMoisterNeighbour) {
  // A neighbour wins only when it is strictly moister than the nurse's own tile: in the last case
  // the left side equals it at 0.1 and the item stays. At 0.25 the neighbours' 0.9 is ignored,
  // because the ground already counts as moist enough.
  const struct {
    const char* what;
    float here, left, right;
    TilePos placed;
  } cases[] = {
      {"moist enough where it stands", 0.25f, 0.9f, 0.9f, {100, 44}},
      {"dry: the moistest side, left first among equals", 0.1f, 0.5f, 0.5f, {99, 44}},
      {"dry: a moister right side", 0.1f, 0.2f, 0.5f, {101, 44}},
      {"dry everywhere: stays", 0.1f, 0.1f, 0.05f, {100, 44}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = settle(nursery()
                         .ant_at(100, 44, AntRole::Nurse, BehaviourState::PlaceBrood)
                         .brood_at(100, 44)
                         .build());
    w.site.moisture[tile_index(100, 44)] = c.here;
    w.site.moisture[tile_index(99, 44)] = c.left;
    w.site.moisture[tile_index(101, 44)] = c.right;
    const size_t nurse = worker(0);
    w.ants.carrying_brood[nurse] = 0;
    TurnOf t(w);
    EXPECT_EQ(place_brood_step(t.turn, nurse), BehaviourState::FeedLarva);
    EXPECT_EQ(w.brood.tile[0], c.placed);
    // The nurse steps along with the item and ends on the tile where it was laid.
    EXPECT_EQ(ant_tile(w.ants, nurse), c.placed);
    EXPECT_FALSE(w.ants.carrying_brood[nurse].has_value());
  }
}

TEST(BroodCare, AVanishedItemIsLetGo) {
  World w = settle(nursery().ant_at(100, 41, AntRole::Nurse, BehaviourState::CarryBrood).build());
  const size_t nurse = worker(0);
  // Row 3 is past the end of the empty store, so the step has to test the row before reading the
  // item's tile or stage.
  w.ants.carrying_brood[nurse] = 3;  // the store holds no brood
  TurnOf t(w);
  EXPECT_EQ(carry_brood_step(t.turn, nurse), BehaviourState::FindBrood);
  EXPECT_FALSE(w.ants.carrying_brood[nurse].has_value());
}

}  // namespace
}  // namespace velmora::sim
