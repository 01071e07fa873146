// Loading a standard world from its snapshot, and the dormant colonies of a full site: encoded,
// decoded and hashed as every colony status hashes them.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_world.h"
#include "ecosystem/construction.h"
#include "ecosystem/ecosystem.h"
#include "ecosystem/founding.h"
#include "floor.h"
#include "fnv1a.h"
#include "snapshot/session_codec.h"
#include "snapshot/snapshot_world.h"

namespace {

using namespace velmora::sim;

void BM_DecodeSaveSnapshotOfStandardWorld(benchmark::State& state) {
  const World w = velmora::bench::standard_ground();
  const std::vector<uint8_t> bytes = *encode_save_snapshot(w);
  for (auto _ : state) {
    auto loaded = decode_save_snapshot(bytes);
    benchmark::DoNotOptimize(loaded.has_value());
  }
  velmora::bench::label_with_digest(state, *decode_save_snapshot(bytes));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeSaveSnapshotOfStandardWorld)->Unit(benchmark::kMillisecond);

// The default world and four dormant colonies founded beside it, each with a trail laid.
struct FullSite {
  World world;
  EcosystemSession session;
};
FullSite full_site() {
  FullSite s{default_world(velmora::bench::BENCH_SEED, 1), {}};
  constexpr uint16_t NESTS[] = {60, 160, 400, 500};
  for (uint32_t k = 0; k < 4; ++k) {
    auto added =
        Ecosystem::add_colony(s.session, std::move(s.world), k + 2, velmora::bench::BENCH_SEED + k,
                              NESTS[k], 40, true, std::nullopt);
    if (!added) {
      s.world = std::move(added.error().world);
      continue;
    }
    s.world = std::move(*added);
  }
  for (Colony& c : s.session.dormant_colonies) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) c.trail.values.set(tile_index(x, 7), 1.5f);
  }
  return s;
}

void BM_EncodeFourDormantColonies(benchmark::State& state) {
  const FullSite s = full_site();
  size_t size = 0;
  for (auto _ : state) {
    auto bytes = s.session.encode();
    size = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["colonies"] = static_cast<double>(s.session.dormant_colonies.size());
}
BENCHMARK(BM_EncodeFourDormantColonies)->Unit(benchmark::kMillisecond);

void BM_DecodeFourDormantColonies(benchmark::State& state) {
  const FullSite s = full_site();
  const std::vector<uint8_t> bytes = *s.session.encode();
  for (auto _ : state) {
    auto decoded = EcosystemSession::decode(bytes);
    benchmark::DoNotOptimize(decoded.has_value());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeFourDormantColonies)->Unit(benchmark::kMillisecond);

// The session's part of the digest, beside its floor in the same run: FNV-1a over the session's
// bytes already encoded, which any digest of them has to read.
void BM_HashFourDormantColonies(benchmark::State& state) {
  const FullSite s = full_site();
  const uint64_t world_hash = s.world.state_hash();
  const std::vector<uint8_t> bytes = *s.session.encode();
  uint64_t digest = 0;
  double subject_seconds = 0.0, floor_seconds = 0.0;
  for (auto _ : state) {
    subject_seconds += velmora::bench::seconds_of([&] {
      digest = extend_state_hash(world_hash, s.session);
      benchmark::DoNotOptimize(digest);
    });
    floor_seconds += velmora::bench::seconds_of([&] {
      velmora::Fnv1a h(world_hash);
      h.word(bytes.size());
      h.bytes(bytes);
      benchmark::DoNotOptimize(h.value());
    });
  }
  velmora::bench::report_floor(state, subject_seconds, floor_seconds);
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.SetLabel("digest " + std::to_string(digest));
}
BENCHMARK(BM_HashFourDormantColonies)->Unit(benchmark::kMillisecond);

}  // namespace
