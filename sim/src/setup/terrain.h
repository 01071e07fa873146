#pragma once
// The habitat's first state, generated from a world seed: a surface band, soil layers drawn from
// three noise fields whose thresholds depend on the landscape, a starter nest at every requested
// site, a pond near the surface, and the moisture that follows from depth and clay.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/enums.h"
#include "core/tiles.h"

namespace velmora::sim {

// Tiles and moisture of every grid cell; they become the first two fields of a new shared site.
struct Terrain {
  std::vector<TileMaterial> tiles;
  std::vector<float> moisture;
};

// The landscape a seed stands for when none is chosen.
constexpr Landscape landscape_from_seed(uint64_t seed) {
  const uint64_t mixed = ((seed >> 47) ^ (seed >> 29) ^ seed) * 0x9E3779B97F4A7C15ull;
  return static_cast<Landscape>(mixed >> 62);
}

// The pond: Water in these columns of these rows, whatever lay there.
inline constexpr uint32_t POND_FIRST_COLUMN = 254;
inline constexpr uint32_t POND_LAST_COLUMN = 265;
inline constexpr uint32_t POND_FIRST_ROW = 8;
inline constexpr uint32_t POND_LAST_ROW = 11;

// Generates the whole grid; a landscape of none is the seed's own. Never fails.
Terrain generate_terrain(uint64_t seed, std::span<const TilePos> nest_sites,
                         std::optional<Landscape> landscape);

}  // namespace velmora::sim
