// The environment step on the standard map at each of its cadences, and a whole offline hour.
// Each benchmark labels itself with a checksum of the fields after a fixed run (one hour of
// steps and one offline hour from the same start), so a speed change that also changes
// behaviour shows.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fnv1a.h"
#include "setup/terrain.h"
#include "site/site.h"

namespace {

using namespace velmora::sim;

// The standard map generated from a fixed seed with one nest, its pond tunnel flooded, 2,000
// ants spread over the open tiles below the surface band, some food on the surface and corpses
// in the nest.
struct BenchSite {
  SharedSite site;
  std::vector<Vec2f> positions;
  std::vector<BehaviourState> states;

  BenchSite() {
    const TilePos nest{277, 40};
    Terrain terrain = generate_terrain(12'345, std::span<const TilePos>(&nest, 1), std::nullopt);
    for (uint32_t x = POND_FIRST_COLUMN; x <= POND_LAST_COLUMN; ++x) {
      terrain.tiles[tile_index(x, POND_LAST_ROW + 1)] = TileMaterial::Tunnel;
      terrain.moisture[tile_index(x, POND_LAST_ROW + 1)] = 0.9f;
    }
    site = SharedSite::create(12'345, std::move(terrain));
    for (uint32_t x = POND_FIRST_COLUMN; x <= POND_LAST_COLUMN; ++x) {
      site.flood_flags[tile_index(x, POND_LAST_ROW + 1)] = 1;
      site.flood_counters[tile_index(x, POND_LAST_ROW + 1)] = 3;
    }
    OpenTilesInRect open(SURFACE_ROWS, MAP_HEIGHT, std::nullopt);
    while (positions.size() < 2'000) {
      const auto p = open.open_tiles_in_rect_next(site.tiles);
      if (!p) open = OpenTilesInRect(SURFACE_ROWS, MAP_HEIGHT, std::nullopt);
      if (p) {
        positions.push_back(*p);
        states.push_back(static_cast<BehaviourState>(positions.size() % 19));
      }
    }
    for (uint16_t k = 0; k < 120; ++k) {
      site.food.add(static_cast<uint16_t>(k * 4 + 3), 7, ItemKind::FoodSeed);
      site.corpses.add(static_cast<uint16_t>(270 + k % 16), 40, std::nullopt);
    }
  }
};

std::string checksum(const SharedSite& s) {
  velmora::Fnv1a h;
  for (const auto* grid :
       {&s.fields.temperature, &s.fields.oxygen, &s.fields.carbon_dioxide, &s.fields.soil_stress,
        &s.fields.organic_load, &s.fields.microbial_pressure, &s.moisture}) {
    for (float v : *grid) {
      uint32_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      h.word(bits);
    }
  }
  for (uint32_t c : s.flood_counters) h.word(c);
  char text[40];
  std::snprintf(text, sizeof text, "fields %016llx", static_cast<unsigned long long>(h.value()));
  return text;
}

const std::string& reference_checksum() {
  static const std::string value = [] {
    BenchSite b;
    for (uint64_t t = 0; t < 600; ++t) {
      b.site.tick = t;
      b.site.field_step(b.positions, b.states);
    }
    b.site.tick = 600;
    b.site.offline_hour(b.positions, b.states);
    return checksum(b.site);
  }();
  return value;
}

// Runs field_step with the site tick held at one step, so every iteration takes the same
// cadence blocks: 1 none, 2 breathing, 16 temperature and gases, 64 soil and organics,
// 600 flooding, 0 every block.
void BM_FieldStep(benchmark::State& state) {
  BenchSite b;
  const uint64_t step = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    b.site.tick = step;
    b.site.field_step(b.positions, b.states);
    benchmark::ClobberMemory();
  }
  state.SetLabel(reference_checksum());
}
BENCHMARK(BM_FieldStep)
    ->Arg(1)
    ->Arg(2)
    ->Arg(16)
    ->Arg(64)
    ->Arg(600)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

// An hour of consecutive steps, the cost the tick pays on average.
void BM_FieldStepHour(benchmark::State& state) {
  BenchSite b;
  for (auto _ : state) {
    for (uint64_t t = 0; t < 600; ++t) {
      b.site.tick = t;
      b.site.field_step(b.positions, b.states);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(reference_checksum());
}
BENCHMARK(BM_FieldStepHour)->Unit(benchmark::kMillisecond);

void BM_OfflineHour(benchmark::State& state) {
  BenchSite b;
  for (auto _ : state) {
    b.site.offline_hour(b.positions, b.states);
    benchmark::ClobberMemory();
  }
  state.SetLabel(reference_checksum());
}
BENCHMARK(BM_OfflineHour)->Unit(benchmark::kMicrosecond);

}  // namespace
