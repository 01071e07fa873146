#pragma once
// The warmth a colony's heaters give each tile, kept with the tick's scratch so that a temperature
// query costs one look-up rather than a walk over every heater.
//
// Invariants the look-up leans on:
// - A heater warms each tile of the 11 x 11 square around it by 3 degrees, and a tile's warmth is
//   those shares summed as 32-bit floats in heater order. Every share is the same, so the sum
//   depends only on how many heaters reach the tile: 3.0f * n exactly while 3n stays below 2^24,
//   and past that the repeated sum itself, worked out once per count.
// - The table is built from the heaters' tiles in list order and kept with a copy of them; each
//   sync gathers the colony's heaters again and rebuilds only when they differ, so the scratch may
//   pass between the colonies of a site and a list changed anywhere is never read stale.
// - Only tiles of the grid are tabled; a query off the grid sums over the heaters as the plain
//   rule does.

#include <cstdint>
#include <span>
#include <vector>

#include "core/tiles.h"
#include "world/colony_fields.h"

namespace velmora::sim {

// Whether a heater at (hx, hy) warms the tile (x, row).
constexpr bool heater_reaches(uint16_t hx, uint16_t hy, uint16_t x, uint16_t row) {
  const int dy = int{row} - int{hy};
  const int dx = int{x} - int{hx};
  return dy < 6 && dy > -6 && dx < 6 && dx > -6;
}

// The heaters' share of a tile's temperature, summed in heater order as the rule sums it.
float heaters_warmth(std::span<const TilePos> heaters, uint16_t x, uint16_t row);

class HeaterWarmth {
 public:
  // Brings the table up to date with the heaters among `upgrades`, in list order.
  void sync(std::span<const PlacedUpgrade> upgrades);
  // The heaters' share of the temperature at (x, row), as heaters_warmth over tiles() gives it.
  float at(uint16_t x, uint16_t row) const {
    if (tiles_.empty()) return 0.0f;
    if (x >= MAP_WIDTH || row >= MAP_HEIGHT) return heaters_warmth(tiles_, x, row);
    return warmth_[tile_index(x, row)];
  }
  bool empty() const { return tiles_.empty(); }
  // The heaters' tiles in list order.
  std::span<const TilePos> tiles() const { return tiles_; }

 private:
  void rebuild();

  std::vector<TilePos> tiles_;
  std::vector<TilePos> gathered_;  // the next sync's gathering, kept for its room
  std::vector<float> warmth_;      // one cell per grid tile while there are heaters
};

}  // namespace velmora::sim
