/*
 * Runs colony creation and switching on a Runner made from the default world with fixed clocks.
 * Adding a second colony turns the run into a shared session: the runner gains a scenario, an
 * ecosystem and a spare world, and publishes a new frame generation. Switching makes a dormant
 * colony the active one and exchanges the histories with it. Refusals come back as error kinds,
 * and the tests check for several of them that the runner's state stays as it was.
 */
#include "colonies.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner_fixtures.h"
#include "session_tick.h"

namespace velmora::app {
namespace {

using K = ColonyErrorKind;

// A failed creation marks the test failed without ending it; the caller goes on with an empty
// summary.
ColonySummary created(Runner& r, uint64_t seed, bool introduced = true) {
  auto row = create_colony(r, seed, introduced);
  EXPECT_TRUE(row.has_value());
  return row.has_value() ? *row : ColonySummary{};
}

// An unexpected success marks the test failed. RecordMissing then fills in, a kind that no case
// here expects.
K failure(const Result<ColonySummary, ColonyError>& result) {
  EXPECT_FALSE(result.has_value());
  return result.has_value() ? K::RecordMissing : result.error().kind;
}

TEST(Colonies, IntroducedColoniesOnTheDefaultWorld) {
  Runner r = Runner::new_default(7, fixed_clocks());
  ASSERT_EQ(r.colony_summaries().size(), 1u);

  const ColonySummary second = created(r, 42);
  EXPECT_EQ(second.id, 2u);
  EXPECT_EQ(second.label, "Colony 2");
  EXPECT_EQ(second.nest_x, 13);
  EXPECT_EQ(second.nest_y, 40);
  EXPECT_EQ(second.seed, 42u);
  EXPECT_TRUE(second.introduced);
  EXPECT_FALSE(second.active);
  EXPECT_FALSE(second.founder_lineage);
  EXPECT_GT(second.population, 0u);
  EXPECT_EQ(r.next_colony_id, 3u);
  EXPECT_EQ(r.active_colony_id, 1u);
  EXPECT_EQ(r.snapshot_generation, 1u);
  EXPECT_EQ(r.frame()->generation, 1u);
  // A legacy world becomes a Sandbox scenario of its own, keeping its permissions.
  ASSERT_TRUE(r.scenario);
  EXPECT_EQ(r.scenario->mode, sim::WorldMode::Sandbox);
  EXPECT_TRUE(r.sandbox_permitted());
  EXPECT_EQ(r.scenario->primary.colony_id, 1u);
  EXPECT_EQ(r.scenario->primary.colony_seed, 7u);
  ASSERT_EQ(r.scenario->rivals.size(), 1u);
  EXPECT_EQ(r.scenario->rivals[0].founding, sim::FoundingMode::Established);
  // A new session has marker 1 and no contacts yet.
  ASSERT_TRUE(r.ecosystem);
  EXPECT_EQ(r.ecosystem->marker, 1);
  EXPECT_EQ(r.ecosystem->contact_count, 0u);
  EXPECT_TRUE(r.spare_world);
  EXPECT_TRUE(r.backend_log.empty());

  // The second colony sits at x = 13 and the third at 540, near opposite sides of the map.
  EXPECT_EQ(created(r, 43).nest_x, 540);
  const std::vector<ColonySummary> rows = r.colony_summaries();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, 1u);
  EXPECT_TRUE(rows[0].active);
  EXPECT_FALSE(rows[0].introduced);
  EXPECT_EQ(rows[2].id, 3u);
}

TEST(Colonies, CapacityIsCheckedBeforeNestAndId) {
  Runner r = Runner::new_default(7, fixed_clocks());
  // Four more colonies make five with the first, which is the capacity.
  for (uint64_t seed = 1; seed <= 4; ++seed) created(r, seed);
  ASSERT_EQ(r.colony_summaries().size(), 5u);
  // Neither a nest nor an id could be found now; the capacity answers first.
  r.world.map_height = 0;
  r.next_colony_id = 0xFFFF'FFFF;
  EXPECT_EQ(failure(create_colony(r, 9, true)), K::CapacityReached);
}

TEST(Colonies, IdsSkipThoseTaken) {
  Runner r = Runner::new_default(7, fixed_clocks());
  created(r, 1);
  created(r, 2);
  // Winds the counter back onto a taken id. Ids 2 and 3 are in use, so the search ends at 4 and
  // the counter moves on to 5.
  r.next_colony_id = 2;
  EXPECT_EQ(created(r, 3).id, 4u);
  EXPECT_EQ(r.next_colony_id, 5u);
}

TEST(Colonies, DaughterNeedsAFlightAndAStagedQueen) {
  Runner r = Runner::new_default(7, fixed_clocks());
  EXPECT_EQ(failure(create_colony(r, 5, false)), K::NoActiveFlight);
  r.world.flight_countdown = 100;
  // At 8 pixels a tile, y = 192 is row 24, which does not count as staged; the queen added later
  // at 191 is in row 23 and does. The male is high enough but cannot found a colony.
  r.world.alates.add(800.0f, 192.0f, sim::AlateCaste::Queen, 0.5f, 3);  // row 24
  r.world.alates.add(800.0f, 100.0f, sim::AlateCaste::Male, 0.5f, 3);
  const uint64_t generation = r.snapshot_generation;
  EXPECT_EQ(failure(create_colony(r, 5, false)), K::NoStagedQueen);
  EXPECT_FALSE(r.ecosystem);
  EXPECT_EQ(r.snapshot_generation, generation);

  r.world.alates.add(900.0f, 191.0f, sim::AlateCaste::Queen, 0.25f, 6);
  // Her id is noted now because founding takes her row out of the alates. The new colony carries
  // her lineage, 6.
  const uint32_t foundress = r.world.alates.id[2];
  const ColonySummary daughter = created(r, 5, false);
  EXPECT_FALSE(daughter.introduced);
  EXPECT_EQ(daughter.founder_lineage, 6u);
  EXPECT_EQ(r.world.alates.size(), 2u);
  for (uint32_t id : r.world.alates.id) EXPECT_NE(id, foundress);
  ASSERT_TRUE(r.scenario);
  EXPECT_EQ(r.scenario->rivals[0].founding, sim::FoundingMode::Claustral);
}

TEST(Colonies, SwitchRefusalsChangeNothing) {
  Runner single = Runner::new_default(7, fixed_clocks());
  EXPECT_EQ(failure(switch_colony(single, 2)), K::SharedSessionRequired);
  // Even without a shared session the active colony may be chosen again; it is reported as active
  // and no new frame is published.
  auto self = switch_colony(single, 1);
  ASSERT_TRUE(self.has_value());
  EXPECT_TRUE(self->active);
  EXPECT_EQ(single.snapshot_generation, 0u);

  Runner r = Runner::new_default(7, fixed_clocks());
  created(r, 42);
  const uint64_t generation = r.snapshot_generation;
  const auto unknown = switch_colony(r, 9);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().kind, K::UnknownColony);
  EXPECT_EQ(unknown.error().colony_id, 9u);
  EXPECT_EQ(r.active_colony_id, 1u);
  EXPECT_EQ(r.world.colony_id, 1u);
  EXPECT_EQ(r.snapshot_generation, generation);
  EXPECT_TRUE(r.spare_world);
}

TEST(Colonies, SwitchExchangesTheColoniesHistories) {
  Runner r = Runner::new_default(7, fixed_clocks());
  created(r, 42);
  tick_active(r, true, false, true);
  r.active_overlay = records::OverlayField::Oxygen;
  // The next sequence number marks colony 1's store: it has to turn up among the dormant stores
  // after the first switch and be active again after the second.
  const uint64_t own_next_seq = r.causal.active_store.next_seq();

  const auto row = switch_colony(r, 2);
  ASSERT_TRUE(row.has_value());
  EXPECT_TRUE(row->active);
  EXPECT_EQ(r.active_colony_id, 2u);
  EXPECT_EQ(r.causal.active_colony_id, 2u);
  EXPECT_EQ(r.world.colony_id, 2u);
  EXPECT_EQ(r.active_overlay, records::OverlayField::None);
  EXPECT_TRUE(r.active_introduced);
  EXPECT_EQ(r.causal.dormant_stores.at(1).next_seq(), own_next_seq);
  // A store is held in one place at a time, so the colony that became active leaves the dormant
  // map.
  EXPECT_EQ(r.causal.dormant_stores.count(2), 0u);
  EXPECT_TRUE(r.dormant_causal_flags.at(1));
  EXPECT_EQ(r.frame()->colony_id, 2u);

  ASSERT_TRUE(switch_colony(r, 1).has_value());
  EXPECT_EQ(r.causal.active_store.next_seq(), own_next_seq);
  EXPECT_EQ(r.world.colony_id, 1u);
  EXPECT_FALSE(r.active_introduced);
}

}  // namespace
}  // namespace velmora::app
