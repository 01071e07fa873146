#pragma once
// The buffers of the nearest-tile search, apart from the search itself, so that the records
// that keep them (the tick's scratch) do not depend on the algorithms.

#include <cstdint>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

// Buffers of the search, kept by a caller that searches often.
struct SearchScratch {
  std::vector<uint8_t> visited;
  std::vector<TilePos> queue;
};

}  // namespace velmora::sim
