/*
 * Builds the tiles and moisture of a new grid from a seed, a landscape and a list of nest sites.
 * One noise table, seeded by the generator's first draw, feeds three fields that pick the
 * materials below the surface band. Nests are carved over the soil, the pond is laid over the
 * nests, and moisture is computed last from the finished tiles, so the order of these passes
 * decides the result.
 */
#include "setup/terrain.h"

#include <algorithm>

#include "core/rng.h"
#include "numeric.h"
#include "setup/perlin_noise.h"
#include "setup/starter_nest.h"

namespace velmora::sim {
namespace {

// Frequencies and thresholds are the 32-bit values the generator was tuned with, widened.
constexpr double STONE_FREQUENCY = static_cast<double>(1.0f / 96.0f);
// Each field has its own offset, so the three start from different points of the one noise
// function.
constexpr double STONE_OFFSET = 100.0;
constexpr double STONE_THRESHOLD = static_cast<double>(0.72f);
constexpr double SAND_FREQUENCY = static_cast<double>(1.0f / 24.0f);
constexpr double SAND_OFFSET = 200.0;
constexpr double MIX_FREQUENCY = 0.015625;
constexpr double MIX_OFFSET = 300.0;
constexpr double TOPSOIL_THRESHOLD = static_cast<double>(0.3f);
// Sand lies only in this band of rows.
constexpr uint32_t SAND_FIRST_ROW = 30;
constexpr uint32_t SAND_LAST_ROW = 120;

struct LandscapeSoil {
  double sand_threshold;
  double subsoil_threshold;
  float moisture_base;
};

constexpr LandscapeSoil soil_of(Landscape l) {
  switch (l) {
    case Landscape::Meadow:
      return {static_cast<double>(0.65f), static_cast<double>(0.60f), 0.0f};
    case Landscape::WoodlandEdge:
      return {static_cast<double>(0.65f), static_cast<double>(0.60f), 0.08f};
    case Landscape::SandyHeath:
      return {static_cast<double>(0.53f), static_cast<double>(0.70f), -0.18f};
    case Landscape::Wetland:
      break;
  }
  // Wetland leaves the switch to end here, as would a value outside the enum, so the function
  // returns on every path.
  return {static_cast<double>(0.73f), static_cast<double>(0.48f), 0.25f};
}

// A noise value mapped from [-1, 1] to [0, 1], sampled at (x * f + o, y * f + o).
double field(const PerlinNoise& noise, uint32_t x, uint32_t y, double f, double o) {
  const double n = noise.get(static_cast<double>(x) * f + o, static_cast<double>(y) * f + o);
  return (n + 1.0) * 0.5;
}

TileMaterial soil_at(const PerlinNoise& noise, const LandscapeSoil& soil, uint32_t x, uint32_t y) {
  if (y < 8) return TileMaterial::Air;
  if (y < 16) return TileMaterial::Grass;
  if (y < SURFACE_ROWS) return TileMaterial::Topsoil;
  // Stone is tested first, so a cell above both the stone and the sand threshold is Stone. It
  // takes noise above about 0.44, since (0.44 + 1) / 2 = 0.72.
  if (field(noise, x, y, STONE_FREQUENCY, STONE_OFFSET) > STONE_THRESHOLD) {
    return TileMaterial::Stone;
  }
  if (y >= SAND_FIRST_ROW && y <= SAND_LAST_ROW &&
      field(noise, x, y, SAND_FREQUENCY, SAND_OFFSET) > soil.sand_threshold) {
    return TileMaterial::Sand;
  }
  const double mix = field(noise, x, y, MIX_FREQUENCY, MIX_OFFSET);
  // Noise of 0 gives a mix of 0.5, which is Subsoil in a Meadow (below 0.60) but Clay in a Wetland
  // (not below 0.48).
  if (mix < TOPSOIL_THRESHOLD) return TileMaterial::Topsoil;
  if (mix < soil.subsoil_threshold) return TileMaterial::Subsoil;
  return TileMaterial::Clay;
}

}  // namespace

Terrain generate_terrain(uint64_t seed, std::span<const TilePos> nest_sites,
                         std::optional<Landscape> landscape) {
  const Landscape land = landscape.value_or(landscape_from_seed(seed));
  const LandscapeSoil soil = soil_of(land);

  ColonyRng rng = ColonyRng::from_seed(seed);
  const auto k = static_cast<uint32_t>(rng.next_u64());
  const PerlinNoise noise(k, shuffled_permutation(k));

  Terrain t;
  t.tiles.resize(GRID_CELLS);
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    TileMaterial* row = &t.tiles[tile_index(0, y)];
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) row[x] = soil_at(noise, soil, x, y);
  }

  // Where the cells of two sites meet, the later site in the list wins.
  for (const TilePos& site : nest_sites) carve_starter_nest(t.tiles, site.x, site.y, seed);

  for (uint32_t y = POND_FIRST_ROW; y <= POND_LAST_ROW; ++y)
    for (uint32_t x = POND_FIRST_COLUMN; x <= POND_LAST_COLUMN; ++x)
      t.tiles[tile_index(x, y)] = TileMaterial::Water;

  // Wetter near the surface, and clay holds water.
  t.moisture.resize(GRID_CELLS);
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const float depth_wetness =
        std::max(1.0f - static_cast<float>(y) / static_cast<float>(MAP_HEIGHT), 0.0f);
    // Nine tenths of the way down a SandyHeath this is -0.18 + 0.1 = -0.08, which the clamp below
    // raises to 0, while clay there gets 0.12.
    const float row_base = soil.moisture_base + depth_wetness;
    const size_t start = tile_index(0, y);
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      const float clay = t.tiles[start + x] == TileMaterial::Clay ? 0.2f : 0.0f;
      t.moisture[start + x] = fclamp(row_base + clay, 0.0f, 1.0f);
    }
  }
  return t;
}

}  // namespace velmora::sim
