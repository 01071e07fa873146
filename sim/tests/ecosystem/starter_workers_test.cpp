/*
 * Checks where add_starter_workers places the five workers, their starting state, and the order in
 * which it spends the colony's random stream.
 */
#include <gtest/gtest.h>

#include "ecosystem/founding.h"
#include "support/test_world.h"
#include "tick/brood_development.h"

namespace velmora::sim {
namespace {

TEST(StarterWorkers, FiveAroundTheEntranceTwoDrawsEach) {
  World w = TestWorld::layered().colony_id(6).build();
  const ColonyRng before = w.rng;
  add_starter_workers(w);

  ASSERT_EQ(w.ants.size(), 6u);
  const Vec2f at[] = {{804, 324}, {796, 324}, {812, 324}, {804, 316}, {804, 332}};
  // Each worker draws its lifespan first, then its boldness.
  World probe = TestWorld::layered().colony_id(6).build();
  // Replays the draws from the state saved before the call; one extra or swapped draw would shift
  // the values of the workers after it.
  probe.rng = before;
  for (size_t i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.ants.position[i], at[i - 1]);
    EXPECT_EQ(w.ants.lifespan[i], worker_lifespan(probe));
    EXPECT_EQ(w.ants.boldness[i], unit_f32(probe.rng.next_u64()));
    EXPECT_EQ(w.ants.crop[i], 128);
    EXPECT_EQ(w.ants.behaviour_state[i], BehaviourState::Wander);
    EXPECT_EQ(w.ants.lineage[i], 1);
    EXPECT_EQ(w.ants.colony[i], 6u);
  }
}

}  // namespace
}  // namespace velmora::sim
