/*
 * Checks how a builder claims a ripe corpse, carries it to the midden and sets it down, and how
 * each stage ends when it cannot go on. A carried corpse is recorded twice, as a row held by the
 * ant and as a flag on the corpse, and a deposited flag takes it out of later searches. Tests that
 * start midway write these links themselves and then call the step directly.
 */
#include "ants/corpse_removal.h"

#include <gtest/gtest.h>

#include "ants/movement.h"
#include "support/ant_turn_fixture.h"
#include "support/test_world.h"
#include "support/tick_fixture.h"

namespace velmora::sim {
namespace {

using test::TurnOf;

World with_builder_at(TilePos at) {
  World w = TestWorld::chamber_and_shaft().ant_at(at.x, at.y, AntRole::Builder).build();
  test::calm_fields(w);
  return w;
}

// The store appends, so the new corpse is the last row; its age is overwritten there and the row
// returned for use as the ant's link.
size_t add_corpse(World& w, TilePos at, uint32_t age) {
  w.site.corpses.add(at.x, at.y, 1);
  w.site.corpses.age.back() = age;
  return w.site.corpses.size() - 1;
}

TEST(Corpses, RipeFromTwoThousandFourHundredTicks) {
  // The two ages straddle the threshold, which is inclusive: 2,399 leaves the builder wandering
  // with both records untouched, 2,400 sets both in the same step.
  for (const uint32_t age : {2'399u, 2'400u}) {
    SCOPED_TRACE(age);
    World w = with_builder_at({99, 41});
    add_corpse(w, {100, 41}, age);
    TurnOf t(w);
    const BehaviourState next = find_corpse_step(t.turn, worker(0));
    const bool ripe = age >= 2'400;
    EXPECT_EQ(next, ripe ? BehaviourState::CarryCorpse : BehaviourState::Wander);
    EXPECT_EQ(w.ants.carrying_corpse[worker(0)].has_value(), ripe);
    EXPECT_EQ(w.site.corpses.carried[0], ripe ? 1 : 0);
  }
}

TEST(Corpses, AnUnreachableCorpseIsGivenUp) {
  // Four rows into the rock below the chamber: no examined tile is closer than the builder's.
  World w = with_builder_at({100, 41});
  add_corpse(w, {100, 45}, 3'000);
  TurnOf t(w);
  EXPECT_EQ(find_corpse_step(t.turn, worker(0)), BehaviourState::Wander);
  // Giving up marks the corpse as deposited although nobody moved it. That keeps it from counting
  // as ripe, so builders do not come back to it again and again.
  EXPECT_EQ(w.site.corpses.deposited[0], 1);
  EXPECT_FALSE(w.site.corpses.has_ripe_corpse());
}

// Carries the corpse the builder holds until it is set down; the turns taken.
int carry_until_set_down(World& w, size_t row) {
  // Each pass gets a fresh TurnOf, as a new turn would. Reaching the limit yields -1, which fails
  // the callers' greater-than checks.
  for (int turns = 1; turns < 200; ++turns) {
    TurnOf t(w);
    if (carry_corpse_step(t.turn, row) == BehaviourState::Wander) return turns;
  }
  return -1;
}

TEST(Corpses, CarriedToTheMiddenAndSetDownAroundIt) {
  World w = with_builder_at({99, 41});
  const size_t builder = worker(0);
  // The farthest clinging tile within 15 of the entrance (100, 40), first in row order: the
  // shaft at row 25.
  const TilePos anchor{100, 25};
  const size_t first = add_corpse(w, {99, 41}, 3'000);
  // Claiming is skipped here, so both sides of the link are set by hand; setting down has to clear
  // both.
  w.ants.carrying_corpse[builder] = first;
  w.site.corpses.carried[first] = 1;
  // More than one turn proves that the corpse was really carried and not dropped at the start.
  ASSERT_GT(carry_until_set_down(w, builder), 1);
  EXPECT_EQ(w.midden_anchor, std::optional<TilePos>(anchor));
  EXPECT_EQ(w.site.corpses.tile[first], anchor);
  EXPECT_EQ(w.site.corpses.deposited[first], 1);
  EXPECT_EQ(w.site.corpses.carried[first], 0);
  EXPECT_EQ(w.ants.corpses_removed[builder], 1u);
  EXPECT_FALSE(w.ants.carrying_corpse[builder].has_value());

  // With k = 1 deposited the next drop tries direction (k - 1) mod 8 = 0, straight up.
  const size_t second = add_corpse(w, ant_tile(w.ants, builder), 3'000);
  w.ants.carrying_corpse[builder] = second;
  // The builder is already at the midden, so a drop on the very first turn is accepted; only the
  // -1 of a timeout fails.
  ASSERT_GT(carry_until_set_down(w, builder), 0);
  EXPECT_EQ(w.site.corpses.tile[second], (TilePos{100, 24}));
  EXPECT_EQ(w.ants.corpses_removed[builder], 2u);
}

TEST(Corpses, ABlockedCarrierSetsTheCorpseDownWhereItStands) {
  World w = with_builder_at({100, 41});
  const size_t builder = worker(0);
  const size_t c = add_corpse(w, {100, 41}, 3'000);
  w.ants.carrying_corpse[builder] = c;
  TurnOf t(w);
  // The target is passed in directly and lies in rock, so no step leads closer. The corpse still
  // ends up deposited, on the builder's own tile, and the ant is free again.
  EXPECT_EQ(carry_to_target_step(t.turn, builder, TilePos{100, 45}), BehaviourState::Wander);
  EXPECT_EQ(w.site.corpses.tile[c], (TilePos{100, 41}));
  EXPECT_EQ(w.site.corpses.deposited[c], 1);
}

TEST(Corpses, AStaleCarriedRowIsDropped) {
  World w = with_builder_at({100, 41});
  const size_t builder = worker(0);
  // No corpse exists, so row 4 is out of range; the step clears the link without touching the
  // store.
  w.ants.carrying_corpse[builder] = 4;
  TurnOf t(w);
  EXPECT_EQ(carry_to_target_step(t.turn, builder, TilePos{100, 25}), BehaviourState::Wander);
  EXPECT_FALSE(w.ants.carrying_corpse[builder].has_value());
}

}  // namespace
}  // namespace velmora::sim
