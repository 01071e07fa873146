// The environment step on the standard map at each of its cadences, and a whole offline hour.
// Each benchmark labels itself with a checksum of the fields after a fixed run (one hour of
// steps and one offline hour from the same start), so a speed change that also changes
// behaviour shows.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fnv1a.h"
#include "site.h"

namespace {

using namespace velmora::sim;

// A standard map with a fixed layout: air above row 8, grass, topsoil and subsoil bands, a pond
// with a flooded tunnel beneath it, a nest shaft with galleries, 2,000 ants spread over the
// tunnels, some food on the surface and corpses in the chambers.
struct BenchSite {
  SharedSite site;
  std::vector<Vec2f> positions;
  std::vector<uint8_t> states;

  BenchSite() {
    std::vector<TileMaterial> tiles(GRID_CELLS, TileMaterial::Stone);
    std::vector<float> moisture(GRID_CELLS, 0.4f);
    for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
      for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
        TileMaterial m = TileMaterial::Stone;
        if (y < 8) {
          m = TileMaterial::Air;
        } else if (y == 8) {
          m = TileMaterial::Grass;
        } else if (y < 24) {
          m = TileMaterial::Topsoil;
        } else if (y < 120) {
          m = (x / 7 + y / 5) % 9 == 0 ? TileMaterial::Sand : TileMaterial::Subsoil;
        }
        tiles[tile_index(x, y)] = m;
      }
    }
    for (uint32_t x = 254; x <= 265; ++x) {
      for (uint32_t y = 8; y <= 11; ++y) tiles[tile_index(x, y)] = TileMaterial::Water;
      tiles[tile_index(x, 12)] = TileMaterial::Tunnel;
      moisture[tile_index(x, 12)] = 0.9f;
    }
    for (uint32_t shaft = 40; shaft < MAP_WIDTH; shaft += 60) {
      for (uint32_t y = 8; y < 200; ++y) tiles[tile_index(shaft, y)] = TileMaterial::Tunnel;
      for (uint32_t g = 30; g < 200; g += 20) {
        for (uint32_t x = shaft - 10; x <= shaft + 10; ++x) {
          tiles[tile_index(x, g)] = x % 5 == 0 ? TileMaterial::Chamber : TileMaterial::Tunnel;
        }
      }
    }
    site = SharedSite::create(12'345, std::move(tiles), std::move(moisture));
    for (uint32_t x = 254; x <= 265; ++x) {
      site.flood_flags[tile_index(x, 12)] = 1;
      site.flood_counters[tile_index(x, 12)] = 3;
    }
    for (uint32_t k = 0; k < 2'000; ++k) {
      const uint32_t shaft = 40 + (k % 9) * 60;
      const uint32_t g = 30 + (k % 8) * 20;
      positions.push_back(tile_centre(shaft - 10 + k % 21, g));
      states.push_back(static_cast<uint8_t>(k % 18));
    }
    for (uint16_t k = 0; k < 120; ++k) {
      site.food.add(static_cast<uint16_t>(k * 4 + 3), 7, ItemKind::FoodSeed);
      site.corpses.add(static_cast<uint16_t>(40 + (k % 9) * 60), 30, std::nullopt);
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
