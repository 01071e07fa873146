/*
 * Builds the repeatable worlds the benchmarks start from, the colony on top of the bare ground,
 * and stamps results with a hash of the final state.
 */
#include "bench_world.h"

#include <cstdio>

#include "ecosystem/construction.h"

namespace velmora::bench {

using namespace velmora::sim;

World standard_ground() {
  World w = default_world(BENCH_SEED, 1);
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) w.trail.values.set(tile_index(x, 7), 0.25f);
  return w;
}

World standard_colony() {
  World w = standard_ground();
  const Vec2f centre = tile_centre(w.nest_entrance.x, w.nest_entrance.y);
  // Counts the ants already founded, so this tops the colony up to 500.
  while (w.ants.size() < 500) {
    w.ants.spawn(centre.x, centre.y, AntRole::Forager, BehaviourState::Wander, 128, 6'000'000,
                 {0.5f, 1, w.colony_id});
  }
  // Runs after the last spawn and before the first tick, so both calls see the full colony.
  w.rebuild_navigation();
  w.grow_scratch();
  // The first ticks spread the crowd at the nest; measure the settled colony.
  for (int i = 0; i < 8; ++i) w.tick(true, true);
  return w;
}

void label_with_digest(benchmark::State& state, const World& w) {
  char label[40];
  // Prefix, 16 zero-padded digits and terminator take 24 of the 40 bytes.
  std::snprintf(label, sizeof label, "digest %016llx",
                static_cast<unsigned long long>(w.state_hash()));
  state.SetLabel(label);
}

}  // namespace velmora::bench
