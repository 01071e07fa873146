#include "bench_world.h"

#include <cstdio>

#include "ecosystem/construction.h"

namespace velmora::bench {

using namespace velmora::sim;

World standard_ground() {
  World w = default_world(BENCH_SEED, 1);
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) w.trail.values[tile_index(x, 7)] = 0.25f;
  return w;
}

void label_with_digest(benchmark::State& state, const World& w) {
  char label[40];
  std::snprintf(label, sizeof label, "digest %016llx",
                static_cast<unsigned long long>(w.state_hash()));
  state.SetLabel(label);
}

}  // namespace velmora::bench
