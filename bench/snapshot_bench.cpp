#include <benchmark/benchmark.h>

#include "fnv1a.h"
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

}  // namespace
