// Loading crafted saves (native/app/tests/persistence/crafted_saves.h): one benchmark per shape,
// and one for the real session's save they all start from (control). Each times decode_save of
// the file's bytes beside its floor in the same run, the same zlib stream inflated alone through
// a reused window (inflate_floor.h); vs_floor is the one time over the other. peak_heap_mb is the
// most heap decode_save held at once, peak_x_body that over the envelope's length; body_mb and
// file_kb are the save's sizes, loaded is 1 when decode_save accepted it. The label carries the
// outcome and the file's digest. vs_target is the load's time over 3 floors plus 0.3 s. A load
// that restores archive blocks compresses them again at the archive's level (archive_floor.h):
// for those, archive_floor_us is that floor, vs_restore_floor the load's time over both floors
// and vs_restore_target its time over 3 inflate floors, the archive floor and 0.3 s.
//
// Sizes: by default every shape runs at its bench size from the table of shapes, at which
// today's load of it holds at most a couple of gigabytes. At full size several shapes make
// today's load reserve tens of gigabytes, which ends in std::bad_alloc or, where the kernel grants
// the reservation, in its out-of-memory killer. VELMORA_CRAFTED_SCALE=full runs every shape at
// full size (a std::bad_alloc out of decode_save is caught and reported as the benchmark's error;
// the killer cannot be), and VELMORA_CRAFTED_SCALE=test at the tests' small sizes.
//
// BM_CraftedReload times, the same way, the load of the save the server writes of the session a
// crafted save loads into (loaded_session.h); a shape whose save is refused is skipped.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive_floor.h"
#include "crafted_saves.h"
#include "floor.h"
#include "fnv1a.h"
#include "heap_peak.h"
#include "inflate_floor.h"
#include "loaded_session.h"
#include "save_container.h"
#include "session_save.h"

namespace {

using velmora::app::test::BaseSave;
using velmora::app::test::CraftedShape;
using velmora::app::test::CraftScale;

constexpr double MIB = 1024.0 * 1024.0;

CraftScale scale_from_environment() {
  const char* value = std::getenv("VELMORA_CRAFTED_SCALE");
  const std::string_view scale = value != nullptr ? value : "";
  if (scale == "full") return CraftScale::Full;
  if (scale == "test") return CraftScale::Test;
  return CraftScale::Bench;
}

// Made once, by the first benchmark that runs.
const BaseSave* base_save() {
  static const auto base = BaseSave::make();
  return base ? &*base : nullptr;
}

void time_load(benchmark::State& state, const std::vector<uint8_t>& file, uint64_t body_bytes) {
  const auto stream = std::span<const uint8_t>(file).subspan(velmora::app::CONTAINER_HEADER_BYTES);
  velmora::bench::InflateFloor floor;
  velmora::bench::ArchiveDeflateFloor archive;
  const auto blocks = velmora::bench::restored_archive_blocks(file);
  double subject_seconds = 0.0, floor_seconds = 0.0, archive_seconds = 0.0;
  size_t peak = 0;
  uint64_t inflated = 0;
  bool loaded = false;
  std::string outcome;
  for (auto _ : state) {
    bool out_of_memory = false;
    {
      const velmora::bench::HeapPeak heap;
      subject_seconds += velmora::bench::seconds_of([&] {
        try {
          auto decoded = velmora::app::decode_save(file);
          loaded = decoded.has_value();
          outcome = loaded ? "loaded" : decoded.error().message;
          benchmark::DoNotOptimize(decoded);
        } catch (const std::bad_alloc&) {
          out_of_memory = true;
        }
      });
      peak = std::max(peak, heap.bytes());
    }
    if (out_of_memory) {
      state.SkipWithError("decode_save threw std::bad_alloc");
      break;
    }
    state.PauseTiming();
    floor_seconds += velmora::bench::seconds_of([&] {
      inflated = floor.inflate(stream);
      benchmark::DoNotOptimize(inflated);
    });
    if (blocks) {
      archive_seconds += velmora::bench::seconds_of(
          [&] { benchmark::DoNotOptimize(velmora::bench::deflate_archive(archive, *blocks)); });
    }
    state.ResumeTiming();
    if (inflated != body_bytes) {
      state.SkipWithError("the floor did not inflate the whole body");
      break;
    }
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  const double n = static_cast<double>(state.iterations());
  state.counters["vs_target"] = subject_seconds / (3.0 * floor_seconds + 0.3 * n);
  if (blocks && !blocks->empty()) {
    state.counters["archive_floor_us"] = archive_seconds / n * 1e6;
    state.counters["vs_restore_floor"] = subject_seconds / (floor_seconds + archive_seconds);
    state.counters["vs_restore_target"] =
        subject_seconds / (3.0 * floor_seconds + archive_seconds + 0.3 * n);
  }
  state.counters["peak_heap_mb"] = static_cast<double>(peak) / MIB;
  state.counters["peak_x_body"] = static_cast<double>(peak) / static_cast<double>(body_bytes);
  state.counters["body_mb"] = static_cast<double>(body_bytes) / MIB;
  state.counters["file_kb"] = static_cast<double>(file.size()) / 1024.0;
  state.counters["loaded"] = loaded ? 1 : 0;
  velmora::Fnv1a h;
  h.bytes(file);
  if (outcome.size() > 80) outcome = outcome.substr(0, 77) + "...";
  state.SetLabel(outcome + "; file digest " + std::to_string(h.value()));
}

// `shape` null: the base save itself.
void BM_CraftedLoad(benchmark::State& state, const CraftedShape* shape) {
  const BaseSave* base = base_save();
  if (base == nullptr) {
    state.SkipWithError("the base session could not be saved");
    return;
  }
  if (shape == nullptr) {
    time_load(state, base->container, base->envelope.size());
    return;
  }
  auto save = velmora::app::test::craft_save(*base, *shape, scale_from_environment());
  if (!save) {
    state.SkipWithError(save.error().c_str());
    return;
  }
  time_load(state, save->file, save->body_bytes);
}

void BM_CraftedReload(benchmark::State& state, const CraftedShape* shape) {
  const BaseSave* base = base_save();
  if (base == nullptr) {
    state.SkipWithError("the base session could not be saved");
    return;
  }
  auto save = velmora::app::test::craft_save(*base, *shape, scale_from_environment());
  if (!save) {
    state.SkipWithError(save.error().c_str());
    return;
  }
  const auto session = velmora::bench::loaded_session(save->file);
  if (!session) {
    state.SkipWithError("the crafted save is refused, or its session does not save");
    return;
  }
  time_load(state, session->container, session->envelope.size());
}

benchmark::internal::Benchmark* settings(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMillisecond)->Iterations(2);
}

const bool REGISTERED = [] {
  settings(benchmark::RegisterBenchmark("BM_CraftedLoad/control", BM_CraftedLoad,
                                        static_cast<const CraftedShape*>(nullptr)));
  for (const CraftedShape& shape : velmora::app::test::crafted_shapes()) {
    const std::string name = "BM_CraftedLoad/" + std::string(shape.name);
    settings(benchmark::RegisterBenchmark(name.c_str(), BM_CraftedLoad, &shape));
  }
  for (const CraftedShape& shape : velmora::app::test::crafted_shapes()) {
    const std::string name = "BM_CraftedReload/" + std::string(shape.name);
    settings(benchmark::RegisterBenchmark(name.c_str(), BM_CraftedReload, &shape));
  }
  return true;
}();

}  // namespace
