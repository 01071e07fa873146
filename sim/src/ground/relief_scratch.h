#pragma once
// The buffers of the reliefs, apart from the relief algorithms, so that the records that keep
// them (the tick's scratch) do not depend on the algorithms.

#include <cstdint>
#include <vector>

#include "core/tile_table.h"
#include "ground/search_cursors.h"

namespace velmora::sim {

// Buffers of the reliefs, kept by the tick.
struct ReliefScratch {
  SearchCursors cursors;
  TileTable counts;
  // Items per grid tile in a first-met surplus pass, which never counts past the tile's room; all
  // zero between passes. Tiles off the grid are counted in `counts`.
  std::vector<uint8_t> items_per_tile;
};

}  // namespace velmora::sim
