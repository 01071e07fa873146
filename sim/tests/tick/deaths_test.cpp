/*
 * Builds small worlds in which chosen ants meet a cause of death, then checks what the death
 * leaves behind: the row gone, an event logged, a corpse on the tile and the death counted. The
 * queen holds row 0, so ants placed by a test start at row 1 and their columns are written by row
 * before the phase runs. A removal moves the last row into the gap, so ids and handles needed
 * later are read before it. The Die tests call the removal step directly with a given cause, and
 * the last two tests cover the ageing of corpses.
 */
#include "tick/deaths.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_world.h"
#include "support/tick_fixture.h"
#include "tick/tick_phases.h"
#include "world/world.h"

namespace velmora::sim {
namespace {

using test::event_kinds;

// The defaults describe an ant that lives, so a case writes its fields in order and stops at the
// last one it needs: {0, 100, 0, 4'799} is 4,799 dry ticks at full health on a dry tile.
struct Condition {
  uint32_t age = 0, lifespan = 100;
  uint32_t starving = 0, dehydrated = 0;
  float health = 1.0f;
  bool flooded = false;
};

// Cases that meet several causes at once pin the order: old age comes before starvation,
// starvation before thirst, and thirst before both drowning and failed health. The others sit on
// either side of a limit. Age must exceed the lifespan, while 7,200 starving ticks and 4,800 dry
// ticks already kill.
TEST(DeathTest, CausesInTheirOrder) {
  const struct {
    const char* what;
    Condition c;
    std::optional<DeathCause> cause;
  } cases[] = {
      {"age equal to the lifespan lives", {100, 100}, std::nullopt},
      {"one tick older dies of old age", {101, 100}, DeathCause::OldAge},
      {"old, starving and dry at once is old age",
       {101, 100, 7'200, 4'800, 0.0f},
       DeathCause::OldAge},
      {"7,199 starving ticks live", {0, 100, 7'199}, std::nullopt},
      {"7,200 starve", {0, 100, 7'200, 4'800}, DeathCause::Starvation},
      {"4,799 dry ticks live", {0, 100, 0, 4'799}, std::nullopt},
      {"4,800 die of thirst", {0, 100, 0, 4'800, 0.0f, true}, DeathCause::Dehydration},
      {"no health on a flooded tile drowns", {0, 100, 0, 0, 0.0f, true}, DeathCause::Flooding},
      {"no health on a dry tile", {0, 100, 0, 0, 0.0f}, DeathCause::HealthFailure},
      {"health at the floor fails", {0, 100, 0, 0, 1.1920929e-7f}, DeathCause::HealthFailure},
      {"health just above the floor holds", {0, 100, 0, 0, 1.2e-7f}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w = TestWorld::chamber_and_shaft().ant_at(100, 41).build();
    const size_t a = 1;
    w.ants.age[a] = c.c.age;
    w.ants.lifespan[a] = c.c.lifespan;
    w.ants.starving_ticks[a] = c.c.starving;
    w.ants.dehydrated_ticks[a] = c.c.dehydrated;
    w.ants.health[a] = c.c.health;
    if (c.c.flooded) w.site.flood_flags[tile_index(100, 41)] = 1;
    // Read before the run, because a death removes the row while the event must still name the
    // ant.
    const AntHandle handle = w.ants.handle[a];
    run_death_test(w);
    // A survivor logs nothing, so the loop must move on before the checks below index the first
    // event.
    if (!c.cause) {
      EXPECT_EQ(w.ants.size(), 2u);
      EXPECT_TRUE(w.events.empty());
      continue;
    }
    EXPECT_EQ(w.ants.size(), 1u);
    EXPECT_EQ(w.deaths, 1u);
    ASSERT_EQ(event_kinds(w), (std::vector{WorldEventKind::AntDied}));
    const WorldEvent& e = w.events[0];
    EXPECT_EQ(e.cause, *c.cause);
    EXPECT_EQ(e.ant, handle);
    EXPECT_EQ(e.ant_colony, w.colony_id);
    EXPECT_EQ(e.ant_role, to_byte(AntRole::Nurse));
    // The dead ant's colony travels in ant_colony; the event's own colony field stays empty.
    EXPECT_FALSE(e.colony.has_value());
    EXPECT_EQ((TilePos{e.x, e.y}), (TilePos{100, 41}));
    EXPECT_EQ(w.site.corpses.tile, (std::vector<TilePos>{{100, 41}}));
    EXPECT_EQ(w.site.corpses.origin[0], std::optional<uint32_t>(w.colony_id));
    EXPECT_EQ(w.oldest_death_age, c.c.age);
  }
}

// Rows 1 and 3 are dying. Removing row 1 moves row 3 into it, and a walk that stepped on at once
// would miss that ant and count one death. Examining row 1 again removes it too, and the survivor
// from row 2 ends up there.
TEST(DeathTest, ReexaminesTheRowAfterARemoval) {
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).ant_at(100, 41).ant_at(101, 41).build();
  w.ants.health[1] = 0.0f;
  w.ants.health[3] = 0.0f;  // moves into row 1 and is examined there
  const uint32_t survivor = w.ants.id[2];
  run_death_test(w);
  ASSERT_EQ(w.ants.size(), 2u);
  EXPECT_EQ(w.ants.id[1], survivor);
  // A handle pairs row and id, so the row part has to follow the ant when it moves.
  EXPECT_EQ(w.ants.handle[1], (AntHandle{1, survivor}));
  EXPECT_EQ(w.deaths, 2u);
  EXPECT_EQ(w.events[0].x, 99);
  EXPECT_EQ(w.events[1].x, 101);
}

// A queen's death logs QueenDied in place of AntDied, and the saved queen handle stops being live
// although the worker now fills row 0.
TEST(DeathTest, TheQueensDeath) {
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).build();
  w.ants.age[0] = w.ants.lifespan[0] + 1;
  run_death_test(w);
  EXPECT_EQ(event_kinds(w), (std::vector{WorldEventKind::QueenDied}));
  EXPECT_EQ(w.events[0].cause, DeathCause::OldAge);
  EXPECT_FALSE(w.ants.is_live(w.queen));
  EXPECT_EQ(w.ants.size(), 1u);
}

// carrying_corpse holds the corpse's row, so 0 means the first corpse here, not none. The dropped
// corpse lands on the carrier's tile with both flags cleared but keeps its age and origin, and the
// carrier's own corpse is added after it.
TEST(DeathTest, ACarrierDropsItsCorpseWhereItDies) {
  World w = TestWorld::chamber_and_shaft().ant_at(101, 41).build();
  w.site.corpses.add(20, 7, 9);
  w.site.corpses.deposited[0] = 1;
  w.site.corpses.carried[0] = 1;
  w.site.corpses.age[0] = 500;
  w.ants.carrying_corpse[1] = 0;
  w.ants.health[1] = 0.0f;
  run_death_test(w);
  const CorpseStore& c = w.site.corpses;
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c.tile, (std::vector<TilePos>{{101, 41}, {101, 41}}));
  EXPECT_EQ(c.deposited, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(c.carried, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(c.age[0], 500u);
  EXPECT_EQ(c.origin[0], std::optional<uint32_t>(9));
  EXPECT_EQ(c.origin[1], std::optional<uint32_t>(w.colony_id));
}

TEST(DeathTest, AStaleHandleColumnStillEndsTheWalk) {
  // A saved handle column that no longer names its own row: the dying row is still the one
  // removed, and the walk ends.
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).ant_at(100, 41).build();
  w.ants.handle[1] = AntHandle{7, 12345};
  w.ants.health[1] = 0.0f;
  const uint32_t other = w.ants.id[2];
  run_death_test(w);
  ASSERT_EQ(w.ants.size(), 2u);
  EXPECT_EQ(w.ants.id[1], other);
  // The event repeats the handle as stored, even though it does not match the row removed.
  EXPECT_EQ(w.events[0].ant, (AntHandle{7, 12345}));
}

TEST(Die, APredatorsKillLogsTheKillThenTheDeathAndCountsOnce) {
  World w = TestWorld::chamber_and_shaft().ant_at(60, 7).build();
  EventPayload attack;
  attack.colony = w.colony_id;
  attack.predator_id = 3;
  attack.predator_kind = to_byte(PredatorKind::WolfSpider);
  attack.ant = w.ants.handle[1];
  attack.ant_colony = w.colony_id;
  attack.ant_role = to_byte(AntRole::Forager);
  attack.cause = DeathCause::PredatorAttack;
  die(w, w.site, 1, DeathCause::PredatorAttack, TilePos{60, 7}, attack);
  EXPECT_EQ(event_kinds(w),
            (std::vector{WorldEventKind::PredatorKilledAnt, WorldEventKind::AntDied}));
  // Compares the payload part alone, since the two events differ in kind.
  for (const WorldEvent& e : w.events) EXPECT_EQ(static_cast<const EventPayload&>(e), attack);
  EXPECT_EQ(w.deaths, 1u);
  EXPECT_EQ(w.ants.size(), 1u);
}

// After the split the site is separate from the colony, so die takes both: the row, count and
// event change in the colony, and the corpse goes to the site.
TEST(Die, ADormantColonyDiesOnTheSharedSite) {
  World w = TestWorld::chamber_and_shaft().ant_at(60, 7).build();
  auto [site, colony] = World::split(std::move(w));
  die(colony, site, 1, DeathCause::RivalCombat, TilePos{60, 7});
  EXPECT_EQ(colony.ants.size(), 1u);
  EXPECT_EQ(colony.deaths, 1u);
  ASSERT_EQ(colony.events.size(), 1u);
  EXPECT_EQ(colony.events[0].cause, DeathCause::RivalCombat);
  EXPECT_EQ(site.corpses.size(), 1u);
  // A row past the end changes nothing.
  die(colony, site, 5, DeathCause::RivalCombat, TilePos{60, 7});
  EXPECT_EQ(colony.deaths, 1u);
}

// One more tick on UINT32_MAX would wrap to 0 and make the oldest corpse look new.
TEST(CorpseAgeing, SaturatesAtTheMaximum) {
  World w = TestWorld::chamber_and_shaft().build();
  w.site.corpses.add(20, 7, 1);
  w.site.corpses.add(21, 7, 1);
  w.site.corpses.age[1] = UINT32_MAX;
  age_corpses(w);
  EXPECT_EQ(w.site.corpses.age, (std::vector<uint32_t>{1, UINT32_MAX}));
}

// The second argument of tick decides whether corpses age in that call; the ant's death goes ahead
// without it.
TEST(DeathTest, InTheTickWithoutTheSiteCorpsesDoNotAgeButAntsDie) {
  World w = TestWorld::chamber_and_shaft().ant_at(99, 41).build();
  w.site.corpses.add(20, 7, 1);
  w.ants.health[1] = 0.0f;
  w.ants.crop[1] = 0;  // an ant resting with food in its crop heals before the death test
  w.tick(false, false);
  EXPECT_EQ(w.site.corpses.age[0], 0u);
  EXPECT_EQ(w.ants.size(), 1u);
  w.tick(false, true);
  EXPECT_EQ(w.site.corpses.age[0], 1u);
}

}  // namespace
}  // namespace velmora::sim
