#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "bench_world.h"
#include "colonies.h"
#include "floor.h"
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

double seconds(const app::Duration& d) {
  return static_cast<double>(d.secs) + static_cast<double>(d.nanos) * 1e-9;
}

// Ticks of one runner with the given frame flag. Reports the layers copied per tick, the
// placeholders built while measuring (the spare is reused, so none) and the mean time of each
// phase the runner times, in microseconds. With a `beside` World at the runner's state, that
// World takes one bare tick after each session tick, untimed by the loop: vs_world_tick is the
// session tick as a multiple of the bare one, both measured in the same run, interleaved.
void run_session_ticks(benchmark::State& state, app::Runner& r, bool full_frame,
                       World* beside = nullptr) {
  const size_t placeholders_before = r.backend_log.size();
  const uint64_t records_before = r.causal.active_store.next_seq();
  double session_seconds = 0.0, world_seconds = 0.0;
  double simulation = 0.0, events = 0.0, frame = 0.0, observers = 0.0, publication = 0.0;
  for (auto _ : state) {
    session_seconds += bench::seconds_of([&] { app::tick_active(r, full_frame, false, true); });
    benchmark::DoNotOptimize(r.snapshot_generation);
    const app::StepTimings& t = r.step_timings;
    simulation += seconds(t.simulation);
    events += seconds(t.event_record);
    frame += seconds(t.snapshot_build);
    observers += seconds(t.activity_record);
    publication += seconds(t.publication);
    if (beside) {
      state.PauseTiming();
      world_seconds += bench::seconds_of([&] { beside->tick(true, true); });
      state.ResumeTiming();
    }
  }
  const uint64_t records = r.causal.active_store.next_seq() - records_before;
  if (beside && beside->state_hash() != r.world.state_hash()) {
    state.SkipWithError("the bare ticks left another world than the session ticks");
  }
  // One more tick after the timed loop, to see what a frame shares with the one before it.
  const std::shared_ptr<const records::FrameSnapshot> before = r.frame();
  app::tick_active(r, full_frame, false, true);
  const size_t copied = layers_copied(*r.frame(), *before);
  state.SetItemsProcessed(state.iterations());  // ticks per second
  state.counters["layers_copied"] = static_cast<double>(copied);
  state.counters["placeholders"] = static_cast<double>(r.backend_log.size() - placeholders_before);
  const double per_tick_us = 1e6 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["sim_us"] = simulation * per_tick_us;
  state.counters["events_us"] = events * per_tick_us;
  state.counters["frame_us"] = frame * per_tick_us;
  state.counters["observe_us"] = observers * per_tick_us;
  state.counters["publish_us"] = publication * per_tick_us;
  state.counters["records"] = static_cast<double>(records) * per_tick_us * 1e-6;  // per tick
  if (beside && world_seconds > 0.0) {
    state.counters["vs_world_tick"] = session_seconds / world_seconds;
  }
  bench::label_with_digest(state, r.world);
}

void BM_SessionTickStandard500(benchmark::State& state) {
  app::Runner r = app::Runner::from_world(bench::standard_colony());
  run_session_ticks(state, r, true);
}
BENCHMARK(BM_SessionTickStandard500)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// An advance's intermediate ticks: the frame takes every layer of the previous one. A bare World
// of the same colony ticks beside it, so vs_world_tick is what the session adds to a tick.
void BM_SessionTickLayersTakenOver(benchmark::State& state) {
  World bare = bench::standard_colony();
  app::Runner r = app::Runner::from_world(World(bare));
  run_session_ticks(state, r, false, &bare);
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
