#pragma once
// The nest a colony starts in: a 3 x 3 chamber, a meandering shaft up to the surface, and two
// to four side galleries ending in small chambers, all drawn from the seed and the site.

#include <cstdint>
#include <span>
#include <vector>

#include "core/enums.h"

namespace velmora::sim {

struct NestCell {
  int64_t x;
  int64_t y;
  TileMaterial material;
};

// The cells of a starter nest in the order they are written (later writes win), with the shaft's
// path and the galleries' depths for those who need to know the nest's shape.
struct StarterNestPlan {
  std::vector<NestCell> writes;
  std::vector<NestCell> shaft;          // the path, from the chamber up to row 8
  int galleries_attempted = 0;          // 2 to 4 for a nest deep enough, else 0
  std::vector<int64_t> gallery_depths;  // every accepted depth, in order
  std::vector<NestCell> gallery_cells;  // every cell an arm or its end chamber wrote
};

// The nest centred on (x, y); cells may lie outside the grid for sites that could not hold one.
StarterNestPlan plan_starter_nest(uint16_t x, uint16_t y, uint64_t seed);

// Carves the starter nest into a full grid of tiles. Cells outside the grid, or past the end of
// a short tile list, are not written, whatever site is given.
void carve_starter_nest(std::span<TileMaterial> tiles, uint16_t x, uint16_t y, uint64_t seed);

}  // namespace velmora::sim
