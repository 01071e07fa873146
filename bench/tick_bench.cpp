#include <benchmark/benchmark.h>

#include "bench_world.h"
#include "floor.h"
#include "world/pheromone.h"
#include "world/world.h"

namespace {

using namespace velmora::sim;

// The tick against its floor (vs_floor): each tick is followed, untimed, by one floor step on
// copies of the same layers.
void BM_TickStandard500(benchmark::State& state) {
  World w = velmora::bench::standard_colony();
  velmora::bench::TickFloor floor(w);
  double tick_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    tick_seconds += velmora::bench::seconds_of([&] { w.tick(true, true); });
    benchmark::DoNotOptimize(w.trail.values.data());
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] { floor.step(); });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, tick_seconds, floor_seconds);
  velmora::bench::label_with_digest(state, w);
}
// A fixed number of ticks, so the digest in the label names one state.
BENCHMARK(BM_TickStandard500)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_DiffusePheromone(benchmark::State& state) {
  PheromoneLayer layer = PheromoneLayer::create(TRAIL_DECAY, TRAIL_DIFFUSION_RATE);
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) layer.values.set(tile_index(x, 7), 0.25f);
  for (auto _ : state) {
    diffuse_pheromone(layer);
    benchmark::DoNotOptimize(layer.values.data());
  }
}
BENCHMARK(BM_DiffusePheromone)->Unit(benchmark::kMicrosecond);

}  // namespace
