/*
 * Times terrain generation for one fixed seed and a single nest site, then labels the result with
 * an FNV-1a hash of the tile materials, so that runs which generated different ground can be told
 * apart.
 */
#include <benchmark/benchmark.h>

#include <cstdio>

#include "fnv1a.h"
#include "setup/terrain.h"
#include "setup/world_setup.h"

namespace {

using namespace velmora::sim;

// The standard map with its default nest, as the default world builds it.
void BM_GenerateTerrainStandard(benchmark::State& state) {
  constexpr uint64_t SEED = 12345;
  const TilePos sites[] = {default_primary_site(SEED, MapSize::Standard)};
  Terrain t;
  for (auto _ : state) {
    t = generate_terrain(SEED, sites, std::nullopt);
    benchmark::DoNotOptimize(t.tiles.data());
  }
  // Hashed after the loop, so the measured time covers generation alone.
  velmora::Fnv1a h;
  for (TileMaterial m : t.tiles) h.byte(static_cast<uint8_t>(m));
  char label[32];
  std::snprintf(label, sizeof label, "tiles %016llx", static_cast<unsigned long long>(h.value()));
  state.SetLabel(label);
}
BENCHMARK(BM_GenerateTerrainStandard)->Unit(benchmark::kMillisecond);

}  // namespace
