// Time away: the brood's coarse hour, which a catch-up of a leap year runs 8,784 times, a day's
// and a leap year's catch-up of the standard colony and four weeks' of a colony of many ants,
// against their floor.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_world.h"
#include "floor.h"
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

// `hours` away for the standard colony (500 ants) at real pacing, each iteration from the same
// start, against its floor (vs_floor): one pass over a grid an hour, reading and writing every
// cell, as the organic load's decay must; the copy of the start is not timed.
void catch_up_against_floor(benchmark::State& state, uint32_t hours, OfflineGridWork grids) {
  World start = velmora::bench::standard_colony();
  start.site.pace_divisor = 60;
  const double elapsed_ms = hours * 3'600'000.0;
  std::vector<float> grid(start.site.fields.organic_load);
  World w;
  double subject_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    w = start;
    state.ResumeTiming();
    subject_seconds += velmora::bench::seconds_of([&] { w.catch_up_offline(elapsed_ms, grids); });
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] {
      for (uint32_t h = 0; h < hours; ++h) {
        for (float& v : grid) v *= 0.999f;
        benchmark::ClobberMemory();
      }
    });
    benchmark::DoNotOptimize(grid.data());
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  velmora::bench::label_with_digest(state, w);
}

// A day away. Argument 0 leaves the grid work nothing reads to the last hour, 1 runs it hour by
// hour; both end in one digest.
void BM_OfflineCatchUpDay(benchmark::State& state) {
  catch_up_against_floor(
      state, 24,
      state.range(0) == 0 ? OfflineGridWork::InTheLastHour : OfflineGridWork::HourByHour);
}
BENCHMARK(BM_OfflineCatchUpDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Time away: the brood's coarse hour, which a catch-up of a leap year runs 8,784 times, a day's
// and a leap year's catch-up of the standard colony and four weeks' of a colony of many ants,
// against their floor.

}  // namespace
