#include "bench_world.h"

#include <cstdio>

#include "setup/terrain.h"
#include "setup/world_setup.h"

namespace velmora::bench {

using namespace velmora::sim;

World standard_ground() {
  const TilePos nest = default_primary_site(BENCH_SEED, MapSize::Standard);
  const TilePos sites[] = {nest};
  World w;
  w.site = SharedSite::create(BENCH_SEED, generate_terrain(BENCH_SEED, sites, std::nullopt));
  w.rng = ColonyRng::from_seed(BENCH_SEED);
  w.trail = PheromoneLayer::create(TRAIL_DECAY, TRAIL_DIFFUSION_RATE);
  w.alarm = PheromoneLayer::create(ALARM_DECAY, ALARM_DIFFUSION_RATE);
  w.nest = PheromoneLayer::create(NEST_DECAY, NEST_DIFFUSION_RATE);
  w.dig_marks.assign(GRID_CELLS, 0);
  w.nest_entrance = nest;
  w.map_width = MAP_WIDTH;
  w.map_height = MAP_HEIGHT;
  w.colony_id = 1;
  w.ants.next_id = 1;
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
