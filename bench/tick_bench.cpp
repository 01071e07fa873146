#include <benchmark/benchmark.h>

#include <cstdio>

#include "pheromone.h"
#include "terrain.h"
#include "world.h"
#include "world_setup.h"

namespace {

using namespace velmora::sim;

// The standard map's default ground with a colony of 500 ants around its nest, founding values
// for the rest, and a trail along the surface: the full-grid pheromone passes dominate a tick.
World standard_colony() {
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
  w.home_grid = DistanceGrid::new_unreached();
  w.surface_grid = DistanceGrid::new_unreached();
  w.nest_entrance = nest;
  w.map_width = MAP_WIDTH;
  w.map_height = MAP_HEIGHT;
  w.colony_id = 1;
  w.earns_points = 1;
  w.granary = 2'500;
  w.ants.next_id = 1;
  const Vec2f centre = tile_centre(nest.x, nest.y);
  w.queen = w.ants.spawn(centre.x, centre.y, AntRole::Nurse, 0, 255, 90'000'000, {0.5f, 1, 1});
  for (int i = 1; i < 500; ++i) {
    w.ants.spawn(centre.x, centre.y, AntRole::Forager, 1, 128, 6'000'000, {0.5f, 1, 1});
  }
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) w.trail.values[tile_index(x, 7)] = 0.25f;
  w.rebuild_navigation();
  // The first ticks spread the crowd at the nest; measure the settled colony.
  for (int i = 0; i < 8; ++i) w.tick(true, true);
  return w;
}

void BM_TickStandard500(benchmark::State& state) {
  World w = standard_colony();
  for (auto _ : state) {
    w.tick(true, true);
    benchmark::DoNotOptimize(w.trail.values.data());
  }
  char label[40];
  std::snprintf(label, sizeof label, "digest %016llx",
                static_cast<unsigned long long>(w.state_hash()));
  state.SetLabel(label);
}
// A fixed number of ticks, so the digest in the label names one state.
BENCHMARK(BM_TickStandard500)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_DiffusePheromone(benchmark::State& state) {
  PheromoneLayer layer = PheromoneLayer::create(TRAIL_DECAY, TRAIL_DIFFUSION_RATE);
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) layer.values[tile_index(x, 7)] = 0.25f;
  for (auto _ : state) {
    diffuse_pheromone(layer);
    benchmark::DoNotOptimize(layer.values.data());
  }
}
BENCHMARK(BM_DiffusePheromone)->Unit(benchmark::kMicrosecond);

}  // namespace
