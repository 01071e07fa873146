/*
 * Times building a frame snapshot of one populated world in four situations: with no earlier
 * frame, against an equal frame, against the frame before a tick, and as changes only. Each
 * benchmark keeps one scratch object across its iterations, so buffers it retains are warm after
 * the first. The world is labelled once timing has ended.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_world.h"
#include "frame_builder.h"

namespace {

using velmora::app::build_frame_snapshot;
using velmora::app::FrameBasis;
using velmora::app::FrameScratch;
using velmora::records::FrameSnapshot;
using velmora::sim::World;

constexpr size_t BENCH_ANTS = 500;

// The standard map with workers added until the colony holds 500 ants, spread along the surface.
World frame_world() {
  World w = velmora::bench::standard_ground();
  uint32_t i = 0;
  while (w.ants.size() < BENCH_ANTS) {
    // 7 and 500 share no factor, so up to 500 spawns land in different columns, 20 to 519. For i =
    // 72, 504 wraps to 4, giving column 24 and x = 196.
    const float x = static_cast<float>(8 * (20 + (i * 7) % 500) + 4);
    w.ants.spawn(x, 4.0f * 8.0f + 4.0f, velmora::sim::AntRole::Forager,
                 velmora::sim::BehaviourState::Wander, 0, 100'000, {});
    ++i;
  }
  w.grow_scratch();
  return w;
}

void BM_FrameFirstBuild(benchmark::State& state) {
  const World w = frame_world();
  FrameScratch scratch;
  for (auto _ : state) {
    FrameSnapshot f = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
    benchmark::DoNotOptimize(f.tiles.get());
  }
  velmora::bench::label_with_digest(state, w);
}
BENCHMARK(BM_FrameFirstBuild)->Unit(benchmark::kMillisecond);

void BM_FrameRebuildUnchanged(benchmark::State& state) {
  const World w = frame_world();
  FrameScratch scratch;
  const FrameSnapshot first = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
  for (auto _ : state) {
    // The basis stays the first frame and the world is const, so every iteration finds nothing
    // changed; only the generation differs, 1 against 0.
    FrameSnapshot f = build_frame_snapshot(w, nullptr, 1, {}, FrameBasis::whole(&first), scratch);
    benchmark::DoNotOptimize(f.tiles.get());
  }
  velmora::bench::label_with_digest(state, w);
}
BENCHMARK(BM_FrameRebuildUnchanged)->Unit(benchmark::kMillisecond);

// The world ticks outside the timed part; each build compares against the frame before the tick.
void BM_FrameRebuildAfterTick(benchmark::State& state) {
  World w = frame_world();
  FrameScratch scratch;
  FrameSnapshot previous = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
  uint64_t generation = 1;
  for (auto _ : state) {
    state.PauseTiming();
    w.tick(true, true);
    state.ResumeTiming();
    // The new frame is complete before the assignment replaces the old one, so the basis pointer
    // stays valid throughout the build.
    previous =
        build_frame_snapshot(w, nullptr, generation++, {}, FrameBasis::whole(&previous), scratch);
    benchmark::DoNotOptimize(previous.tiles.get());
  }
  velmora::bench::label_with_digest(state, w);
}
BENCHMARK(BM_FrameRebuildAfterTick)->Unit(benchmark::kMillisecond);

void BM_FrameBuildChangesOnly(benchmark::State& state) {
  const World w = frame_world();
  FrameScratch scratch;
  const FrameSnapshot first = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
  for (auto _ : state) {
    // Same world and generations as the unchanged rebuild; only the kind of basis differs, so the
    // two times compare directly.
    FrameSnapshot f =
        build_frame_snapshot(w, nullptr, 1, {}, FrameBasis::changes_only(first), scratch);
    benchmark::DoNotOptimize(f.tiles.get());
  }
  velmora::bench::label_with_digest(state, w);
}
BENCHMARK(BM_FrameBuildChangesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
