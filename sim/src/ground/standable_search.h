#pragma once
// The search for somewhere to put an ant whose tile is about to fill: the nearest standable tile
// that a navigation grid reaches.

#include <optional>
#include <span>

#include "core/tiles.h"

namespace velmora::sim {

// The nearest tile, breadth first from `start` through any material over the whole grid in the
// order up, down, left, right, that is standable and has a value other than UNREACHED in `grid`.
// The start is never returned. A start off the grid, which callers never pass, finds nothing.
std::optional<TilePos> nearest_reachable_standable(Tiles tiles, std::span<const uint16_t> grid,
                                                   TilePos start, SearchScratch& scratch);
std::optional<TilePos> nearest_reachable_standable(Tiles tiles, std::span<const uint16_t> grid,
                                                   TilePos start);

}  // namespace velmora::sim
