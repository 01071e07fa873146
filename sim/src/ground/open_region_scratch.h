#pragma once
// The buffers and last count of the open-region census, apart from the census itself, so that
// the records that keep them (the tick's scratch) do not depend on the algorithms.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

// Buffers of the region search, kept by a caller that counts on every tick, and what identifies
// the tiles of its last count: the count depends on the tiles alone, so a tick that changed no
// tile reuses it instead of filling the grid again. The last count is named either by a copy of
// its tiles or, when it was taken from a ground mask, by the mask's generation (then non-zero).
struct OpenRegionScratch {
  std::vector<uint8_t> visited;
  std::vector<uint32_t> stack;
  std::vector<TileMaterial> counted_tiles;
  uint64_t counted_generation = 0;
  size_t count = 0;
  // How many counts walked the grid; tests read it to see a reuse.
  uint64_t walks = 0;
};

}  // namespace velmora::sim
