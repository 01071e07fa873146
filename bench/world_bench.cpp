#include <benchmark/benchmark.h>

#include <cstdio>

#include "terrain.h"
#include "world.h"
#include "world_setup.h"

namespace {

using namespace velmora::sim;

// The standard map's default world, with a colony of 200 ants at its nest and a trail laid
// along the surface, so the digest has entities and non-zero grids to walk.
World standard_world() {
  constexpr uint64_t SEED = 12345;
  const TilePos nest = default_primary_site(SEED, MapSize::Standard);
  const TilePos sites[] = {nest};
  World w;
  w.site = SharedSite::create(SEED, generate_terrain(SEED, sites, std::nullopt));
  w.rng = ColonyRng::from_seed(SEED);
  w.trail = PheromoneLayer::create(TRAIL_DECAY, TRAIL_DIFFUSION_RATE);
  w.alarm = PheromoneLayer::create(ALARM_DECAY, ALARM_DIFFUSION_RATE);
  w.nest = PheromoneLayer::create(NEST_DECAY, NEST_DIFFUSION_RATE);
  w.dig_marks.assign(GRID_CELLS, 0);
  w.nest_entrance = nest;
  w.map_width = MAP_WIDTH;
  w.map_height = MAP_HEIGHT;
  w.colony_id = 1;
  w.ants.next_id = 1;
  const Vec2f centre = tile_centre(nest.x, nest.y);
  for (int i = 0; i < 200; ++i) {
    w.ants.spawn(centre.x, centre.y, AntRole::Forager, 1, 128, 6'000'000, {0.5f, 1, 1});
  }
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) w.trail.values[tile_index(x, 7)] = 0.25f;
  return w;
}

void label_with_digest(benchmark::State& state, const World& w) {
  char label[40];
  std::snprintf(label, sizeof label, "digest %016llx",
                static_cast<unsigned long long>(w.state_hash()));
  state.SetLabel(label);
}

void BM_StateHashStandard(benchmark::State& state) {
  const World w = standard_world();
  for (auto _ : state) benchmark::DoNotOptimize(w.state_hash());
  label_with_digest(state, w);
}
BENCHMARK(BM_StateHashStandard)->Unit(benchmark::kMillisecond);

void BM_RebuildNavigationStandard(benchmark::State& state) {
  World w = standard_world();
  for (auto _ : state) {
    w.rebuild_navigation();
    benchmark::DoNotOptimize(w.home_grid.values.data());
    benchmark::DoNotOptimize(w.surface_grid.values.data());
  }
  label_with_digest(state, w);
}
BENCHMARK(BM_RebuildNavigationStandard)->Unit(benchmark::kMicrosecond);

}  // namespace
