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

// The pheromone step of the standard colony against its floor (vs_floor): the three layers as
// a thousand ticks leave them (the nest scent spread around the entrance), stepped as the tick
// steps them in clear, still weather, each step followed, untimed, by one floor step on copies
// of the same layers.
void BM_PheromoneStepStandard(benchmark::State& state) {
  World w = velmora::bench::standard_colony();
  for (int i = 0; i < 1000; ++i) w.tick(true, true);
  velmora::bench::TickFloor floor(w);
  uint64_t tick = w.site.tick;
  double step_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    const bool diffuse = tick++ % DIFFUSION_EVERY == 0;
    step_seconds += velmora::bench::seconds_of([&] {
      advance_pheromone(w.trail, w.trail.decay, diffuse);
      advance_pheromone(w.alarm, w.alarm.decay, diffuse);
      advance_pheromone(w.nest, w.nest.decay, diffuse);
    });
    benchmark::DoNotOptimize(w.nest.values.data());
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] { floor.step(); });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, step_seconds, floor_seconds);
  velmora::bench::label_with_digest(state, w);
}
BENCHMARK(BM_PheromoneStepStandard)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
