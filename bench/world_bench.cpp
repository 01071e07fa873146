#include <benchmark/benchmark.h>

#include "bench_world.h"
#include "floor.h"
#include "world/world.h"

namespace {

using namespace velmora::sim;
using velmora::bench::label_with_digest;

// The default world with 200 more ants at its nest, so the digest has entities to walk.
World standard_world() {
  World w = velmora::bench::standard_ground();
  const Vec2f centre = tile_centre(w.nest_entrance.x, w.nest_entrance.y);
  for (int i = 0; i < 200; ++i) {
    w.ants.spawn(centre.x, centre.y, AntRole::Forager, BehaviourState::Wander, 128, 6'000'000,
                 {0.5f, 1, 1});
  }
  return w;
}

// The digest against its floor (vs_floor): FNV-1a over as many bytes as the digest feeds it,
// timed after each digest.
void BM_StateHashStandard(benchmark::State& state) {
  const World w = standard_world();
  uint64_t fed = 0;
  (void)w.state_hash(&fed);
  const velmora::bench::DigestFloor floor(fed);
  double digest_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    digest_seconds += velmora::bench::seconds_of([&] { benchmark::DoNotOptimize(w.state_hash()); });
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] { benchmark::DoNotOptimize(floor.hash()); });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, digest_seconds, floor_seconds);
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
