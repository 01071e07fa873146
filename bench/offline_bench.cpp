// Time away: the brood's coarse hour, which a catch-up of two years runs 8,784 times.

#include <benchmark/benchmark.h>

#include "bench_world.h"
#include "tick/offline.h"
#include "world/world.h"

namespace {

using namespace velmora::sim;

// The default world with 500 brood items around the laying site, of every stage, and a worker
// so every larva is fed and develops.
World colony_with_brood() {
  World w = velmora::bench::standard_ground();
  const TilePos site{w.queen_laying.x, w.queen_laying.y};
  const Vec2f centre = tile_centre(site.x, site.y);
  w.ants.spawn(centre.x, centre.y, AntRole::Nurse, BehaviourState::Idle, 128, 6'000'000,
               {0.5f, 1, w.colony_id});
  for (uint32_t i = 0; i < 500; ++i) {
    w.brood.add(site.x, site.y, false, false, 0.5f, 1, w.colony_id);
    w.brood.stage.back() = static_cast<BroodStage>(i % 3);
    w.brood.development.back() = (i * 7'919) % 40'000;
  }
  w.grow_scratch();
  return w;
}

void BM_OfflineBroodHour500(benchmark::State& state) {
  World w = colony_with_brood();
  for (auto _ : state) {
    const OfflineBroodHour hour = offline_hour_brood(w);
    benchmark::DoNotOptimize(hour);
  }
  velmora::bench::label_with_digest(state, w);
}
// A fixed number of hours, so the digest in the label names one state.
BENCHMARK(BM_OfflineBroodHour500)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
