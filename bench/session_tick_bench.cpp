#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

#include "bench_world.h"
#include "colonies.h"
#include "runner.h"
#include "session_tick.h"

namespace {

using namespace velmora;
using namespace velmora::sim;

// Layers of the new frame that are not the previous frame's own arrays: the grids copied.
size_t layers_copied(const records::FrameSnapshot& now, const records::FrameSnapshot& before) {
  size_t copied = (now.tiles != before.tiles) + (now.flooded != before.flooded);
  for (auto layer : records::FRAME_FLOAT_LAYERS) copied += now.*layer != before.*layer;
  return copied;
}

// Ticks of one runner with the given frame flag. Reports the layers copied per tick and the
// placeholders built while measuring (the spare is reused, so none).
void run_session_ticks(benchmark::State& state, app::Runner& r, bool full_frame) {
  const size_t placeholders_before = r.backend_log.size();
  for (auto _ : state) {
    app::tick_active(r, full_frame, false, true);
    benchmark::DoNotOptimize(r.snapshot_generation);
  }
  // One more tick after the timed loop, to see what a frame shares with the one before it.
  const std::shared_ptr<const records::FrameSnapshot> before = r.frame();
  app::tick_active(r, full_frame, false, true);
  const size_t copied = layers_copied(*r.frame(), *before);
  state.SetItemsProcessed(state.iterations());  // ticks per second
  state.counters["layers_copied"] = static_cast<double>(copied);
  state.counters["placeholders"] = static_cast<double>(r.backend_log.size() - placeholders_before);
  bench::label_with_digest(state, r.world);
}

void BM_SessionTickStandard500(benchmark::State& state) {
  app::Runner r = app::Runner::from_world(bench::standard_colony());
  run_session_ticks(state, r, true);
}
BENCHMARK(BM_SessionTickStandard500)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// An advance's intermediate ticks: the frame takes every layer of the previous one.
void BM_SessionTickLayersTakenOver(benchmark::State& state) {
  app::Runner r = app::Runner::from_world(bench::standard_colony());
  run_session_ticks(state, r, false);
}
BENCHMARK(BM_SessionTickLayersTakenOver)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The same colony beside two introduced ones on one site.
void BM_SessionTickThreeColonies(benchmark::State& state) {
  app::Runner r = app::Runner::from_world(bench::standard_colony());
  for (uint64_t seed : {11u, 12u}) {
    if (!app::create_colony(r, seed, true)) state.SkipWithError("colony refused");
  }
  run_session_ticks(state, r, true);
}
BENCHMARK(BM_SessionTickThreeColonies)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The bare World tick of the same colony, for comparison.
void BM_WorldTickBesideSession(benchmark::State& state) {
  World w = bench::standard_colony();
  for (auto _ : state) {
    w.tick(true, true);
    benchmark::DoNotOptimize(w.trail.values.data());
  }
  state.SetItemsProcessed(state.iterations());
  bench::label_with_digest(state, w);
}
BENCHMARK(BM_WorldTickBesideSession)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
