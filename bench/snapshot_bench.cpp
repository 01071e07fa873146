#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fnv1a.h"
#include "heap_peak.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_load.h"

namespace {

using velmora::sim::GRID_CELLS;
using velmora::sim::SaveSnapshot;

// A snapshot of the standard size with a thousand ants: its grids dominate, as in real saves.
SaveSnapshot bench_snapshot() {
  SaveSnapshot s;
  s.world_seed = 12345;
  s.colony_id = 1;
  s.tiles.assign(GRID_CELLS, velmora::sim::TileMaterial::Subsoil);
  for (auto* grid :
       {&s.moisture, &s.temperature, &s.oxygen, &s.carbon_dioxide, &s.soil_stress, &s.organic_load,
        &s.microbial_pressure, &s.trail_grid, &s.alarm_grid, &s.nest_grid}) {
    grid->resize(GRID_CELLS);
    for (size_t i = 0; i < GRID_CELLS; ++i) (*grid)[i] = static_cast<float>(i % 97) / 97.0f;
  }
  s.dig_marks.assign(GRID_CELLS, 0);
  s.flood_flags.assign(GRID_CELLS, 0);
  s.flood_counters.assign(GRID_CELLS, 3);
  s.ant_position.assign(1000, {100.0f, 200.0f});
  s.ant_age.assign(1000, 70'000);
  s.ant_energy.assign(1000, 0.5f);
  s.map_width = 554;
  s.map_height = 312;
  s.dig_demand = 0.5f;
  return s;
}

void BM_EncodeSnapshot(benchmark::State& state) {
  const SaveSnapshot s = bench_snapshot();
  size_t size = 0;
  for (auto _ : state) {
    auto bytes = velmora::sim::encode_snapshot_bytes(s);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  velmora::Fnv1a h;
  h.bytes(velmora::sim::encode_snapshot_bytes(s));
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["digest_low32"] = static_cast<double>(h.value() & 0xFFFFFFFFu);
}
BENCHMARK(BM_EncodeSnapshot)->Unit(benchmark::kMillisecond);

void BM_ReadSaveSnapshot(benchmark::State& state) {
  const auto bytes = velmora::sim::encode_snapshot_bytes(bench_snapshot());
  for (auto _ : state) {
    auto loaded = velmora::sim::read_save_snapshot(bytes);
    benchmark::DoNotOptimize(loaded.has_value());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadSaveSnapshot)->Unit(benchmark::kMillisecond);

// Hostile snapshots of the largest size persistence accepts: one column declares as many rows
// as the input can hold, with every other value valid, so that the whole input loads unless a
// rule refuses the column. Cut short, the input ends inside that column.
constexpr size_t HOSTILE_BYTES = size_t{64} << 20;

enum Hostile : int64_t {
  // An optional 64-bit ant column, with as many ants as the input can hold beside it.
  CarriedBroodOfManyAnts,
  // The same column for a store with no ants: more rows than the store.
  CarriedBroodOfNoAnts,
  // The widest element: x, y and a tick in three bytes, bounded only by the grid size.
  SandQueue,
  // A leading column of 32-bit ids in one byte each.
  FoodIds,
};

std::vector<uint8_t> hostile_snapshot(Hostile kind) {
  SaveSnapshot s = bench_snapshot();
  s.ant_position.clear();
  s.ant_age.clear();
  s.ant_energy.clear();
  s.dig_marks.clear();
  s.flood_flags.clear();
  s.flood_counters.clear();
  const size_t room = HOSTILE_BYTES - velmora::sim::encode_snapshot_bytes(s).size() - 16;
  switch (kind) {
    case CarriedBroodOfManyAnts:
      s.ant_position.resize(room / 9);  // 8 bytes of position and a 1-byte absent tag
      s.ant_carrying_brood.resize(room / 9);
      break;
    case CarriedBroodOfNoAnts:
      s.ant_carrying_brood.resize(room);
      break;
    case SandQueue:
      s.sand_collapse_queue.resize(room / 3);
      break;
    case FoodIds:
      s.food_id.resize(room);
      break;
  }
  return velmora::sim::encode_snapshot_bytes(s);
}

// Time per load; counters: the input size, whether it loaded, and the most heap held at once
// above the input (which belongs to the caller) as a multiple of the input size.
void BM_ReadHostileSnapshot(benchmark::State& state) {
  const auto kind = static_cast<Hostile>(state.range(0));
  const bool cut_short = state.range(1) != 0;
  std::vector<uint8_t> bytes = hostile_snapshot(kind);
  if (cut_short) bytes.resize(bytes.size() / 16 * 15);
  size_t peak = 0;
  bool loaded = false;
  for (auto _ : state) {
    const velmora::bench::HeapPeak heap;
    auto result = velmora::sim::read_save_snapshot(bytes);
    loaded = result.has_value();
    peak = std::max(peak, heap.bytes());
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["loaded"] = loaded ? 1 : 0;
  state.counters["peak_x_input"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadHostileSnapshot)
    ->ArgNames({"kind", "cut"})
    ->ArgsProduct({{CarriedBroodOfManyAnts, CarriedBroodOfNoAnts, SandQueue, FoodIds}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
