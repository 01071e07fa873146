// Saving and loading a world played long (long_world.h: the default world stepped 400,000 ticks,
// built once per process in a few tens of seconds), each beside its floor in the same run:
//   BM_SaveLongWorld          encode_session as the `save` tool calls it (the file is not
//                             written), against deflating the same envelope bytes at level 3
//                             (deflate_floor.h); vs_floor is the one time over the other,
//                             vs_target the save's time over 1.5 floors plus 0.2 s.
//   BM_DeflateFloorLongWorld  that floor alone.
//   BM_LoadLongWorld          decode_save of the saved bytes, against inflating its stream
//                             through a reused window (inflate_floor.h); vs_target is the load's
//                             time over 3 such floors plus 0.2 s. A load must also compress the
//                             archive blocks it restores again, at the archive's level 1:
//                             vs_restore_floor is the load's time over both floors together,
//                             vs_restore_target over 3 inflate floors, the archive floor and 0.2 s.
//                             peak_heap_mb is the most heap the load held at once.
//   BM_InflateFloorLongWorld  the inflate floor alone.
//   BM_ArchiveFloorLongWorld  the archive floor alone: each restored block's bytes deflated at
//                             level 1 by one zlib state reset between blocks, as the store does.
//   BM_ResaveLongWorld        the save of the session that loading that save installs, against
//                             the deflate floor of its envelope.
//   BM_ResaveTinyRecords      the save of a session loaded from a crafted save of 19,000,000
//                             tiny durable records, which the load archives, against the
//                             deflate floor of its envelope; vs_target over 1.5 floors plus 0.3 s.
// same_bytes is 1 when the save repeats the bytes of the first save of the session.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crafted_saves.h"
#include "deflate_floor.h"
#include "floor.h"
#include "fnv1a.h"
#include "heap_peak.h"
#include "inflate_floor.h"
#include "loaded_session.h"
#include "long_world.h"
#include "save_container.h"
#include "session_save.h"

namespace {

using velmora::bench::ArchiveDeflateFloor;
using velmora::bench::deflate_archive;
using velmora::bench::DeflateFloor;
using velmora::bench::InflateFloor;
using velmora::bench::loaded_session;
using velmora::bench::LoadedSession;
using velmora::bench::seconds_of;

constexpr int SAVE_DEFLATE_LEVEL = 3;
constexpr double MIB = 1024.0 * 1024.0;

std::span<const uint8_t> stream_of(const std::vector<uint8_t>& container) {
  return std::span<const uint8_t>(container).subspan(velmora::app::CONTAINER_HEADER_BYTES);
}

void label(benchmark::State& state, const std::vector<uint8_t>& container, size_t body_bytes) {
  velmora::Fnv1a h;
  h.bytes(container);
  state.counters["file_mb"] = static_cast<double>(container.size()) / MIB;
  state.counters["body_mb"] = static_cast<double>(body_bytes) / MIB;
  state.SetLabel("digest " + std::to_string(h.value()));
}

// A session's save against the deflate floor of its envelope, interleaved. `slack_seconds` is
// what the target allows above 1.5 floors.
void time_save(benchmark::State& state, const velmora::app::Runner& runner,
               const velmora::terminal_ui::Notebook& notebook,
               const std::vector<uint8_t>& container, const std::vector<uint8_t>& envelope,
               double slack_seconds) {
  DeflateFloor floor(SAVE_DEFLATE_LEVEL);
  double subject_seconds = 0.0, floor_seconds = 0.0;
  bool same = true;
  for (auto _ : state) {
    subject_seconds += seconds_of([&] {
      auto saved = velmora::app::encode_session(runner, notebook, velmora::app::ENVELOPE_BYTES_MAX);
      same = same && saved && *saved == container;
      benchmark::DoNotOptimize(saved);
    });
    state.PauseTiming();
    floor_seconds += seconds_of([&] { benchmark::DoNotOptimize(floor.deflate(envelope)); });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  const double n = static_cast<double>(state.iterations());
  state.counters["vs_target"] = subject_seconds / (1.5 * floor_seconds + slack_seconds * n);
  state.counters["same_bytes"] = same ? 1 : 0;
  label(state, container, envelope.size());
}

void BM_SaveLongWorld(benchmark::State& state) {
  const velmora::bench::LongWorld* world = velmora::bench::long_world();
  if (world == nullptr) return state.SkipWithError("the long world could not be saved");
  time_save(state, world->server.runner, world->server.terminal.notebook, world->container,
            world->envelope, 0.2);
}
BENCHMARK(BM_SaveLongWorld)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeflateFloorLongWorld(benchmark::State& state) {
  const velmora::bench::LongWorld* world = velmora::bench::long_world();
  if (world == nullptr) return state.SkipWithError("the long world could not be saved");
  DeflateFloor floor(SAVE_DEFLATE_LEVEL);
  uint64_t produced = 0;
  for (auto _ : state) produced = floor.deflate(world->envelope);
  state.counters["same_length"] =
      produced + velmora::app::CONTAINER_HEADER_BYTES == world->container.size() ? 1 : 0;
  label(state, world->container, world->envelope.size());
}
BENCHMARK(BM_DeflateFloorLongWorld)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadLongWorld(benchmark::State& state) {
  const velmora::bench::LongWorld* world = velmora::bench::long_world();
  if (world == nullptr) return state.SkipWithError("the long world could not be saved");
  InflateFloor floor;
  ArchiveDeflateFloor archive;
  double subject_seconds = 0.0, floor_seconds = 0.0, archive_seconds = 0.0;
  size_t peak = 0;
  bool loaded = true;
  for (auto _ : state) {
    {
      const velmora::bench::HeapPeak heap;
      subject_seconds += seconds_of([&] {
        auto decoded = velmora::app::decode_save(world->container);
        loaded = loaded && decoded.has_value();
        benchmark::DoNotOptimize(decoded);
      });
      peak = std::max(peak, heap.bytes());
    }
    state.PauseTiming();
    floor_seconds +=
        seconds_of([&] { benchmark::DoNotOptimize(floor.inflate(stream_of(world->container))); });
    archive_seconds += seconds_of(
        [&] { benchmark::DoNotOptimize(deflate_archive(archive, world->archived_blocks)); });
    state.ResumeTiming();
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  const double n = static_cast<double>(state.iterations());
  state.counters["vs_target"] = subject_seconds / (3.0 * floor_seconds + 0.2 * n);
  state.counters["vs_restore_floor"] = subject_seconds / (floor_seconds + archive_seconds);
  state.counters["vs_restore_target"] =
      subject_seconds / (3.0 * floor_seconds + archive_seconds + 0.2 * n);
  state.counters["archive_floor_us"] = archive_seconds / n * 1e6;
  state.counters["peak_heap_mb"] = static_cast<double>(peak) / MIB;
  state.counters["peak_x_body"] =
      static_cast<double>(peak) / static_cast<double>(world->envelope.size());
  state.counters["loaded"] = loaded ? 1 : 0;
  label(state, world->container, world->envelope.size());
}
BENCHMARK(BM_LoadLongWorld)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InflateFloorLongWorld(benchmark::State& state) {
  const velmora::bench::LongWorld* world = velmora::bench::long_world();
  if (world == nullptr) return state.SkipWithError("the long world could not be saved");
  InflateFloor floor;
  uint64_t produced = 0;
  for (auto _ : state) produced = floor.inflate(stream_of(world->container));
  state.counters["same_length"] = produced == world->envelope.size() ? 1 : 0;
  label(state, world->container, world->envelope.size());
}
BENCHMARK(BM_InflateFloorLongWorld)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArchiveFloorLongWorld(benchmark::State& state) {
  const velmora::bench::LongWorld* world = velmora::bench::long_world();
  if (world == nullptr) return state.SkipWithError("the long world could not be saved");
  ArchiveDeflateFloor archive;
  uint64_t compressed = 0;
  for (auto _ : state) compressed = deflate_archive(archive, world->archived_blocks);
  state.counters["blocks"] = static_cast<double>(world->archived_blocks.size());
  state.counters["compressed_mb"] = static_cast<double>(compressed) / MIB;
  label(state, world->container, world->envelope.size());
}
BENCHMARK(BM_ArchiveFloorLongWorld)->Unit(benchmark::kMillisecond)->Iterations(3);

// The long world's save loaded again and saved, as a `load` and a `save` of it do: a loaded
// store keeps its records otherwise than the one that made them.
void BM_ResaveLongWorld(benchmark::State& state) {
  const velmora::bench::LongWorld* world = velmora::bench::long_world();
  if (world == nullptr) return state.SkipWithError("the long world could not be saved");
  const std::optional<LoadedSession> s = loaded_session(world->container);
  if (!s) return state.SkipWithError("the long world's save could not be loaded and saved");
  time_save(state, s->runner, s->notebook, s->container, s->envelope, 0.2);
}
BENCHMARK(BM_ResaveLongWorld)->Unit(benchmark::kMillisecond)->Iterations(3);

std::optional<LoadedSession> tiny_records_session() {
  using namespace velmora::app;
  auto base = test::BaseSave::make();
  const test::CraftedShape* shape = test::find_crafted_shape("tiny-records-in-order");
  if (!base || shape == nullptr) return std::nullopt;
  auto crafted = test::craft_save(*base, *shape, test::CraftScale::Bench);
  if (!crafted) return std::nullopt;
  return loaded_session(crafted->file);
}

void BM_ResaveTinyRecords(benchmark::State& state) {
  const std::optional<LoadedSession> s = tiny_records_session();
  if (!s) return state.SkipWithError("the crafted session could not be loaded and saved");
  time_save(state, s->runner, s->notebook, s->container, s->envelope, 0.3);
}
BENCHMARK(BM_ResaveTinyRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
