#pragma once
// The buffers of the collapses, apart from the collapse algorithms, so that the records that keep
// them (the tick's scratch) do not depend on the algorithms.

#include <cstdint>
#include <vector>

#include "core/tiles.h"
#include "ground/sand_collapse.h"
#include "ground/search_scratch.h"

namespace velmora::sim {

// Buffers of the collapses.
struct CollapseScratch {
  std::vector<uint8_t> visited;
  std::vector<TilePos> stack;
  std::vector<TilePos> due;
  std::vector<SandCollapse> retry;
  SearchScratch search;
  // Where the nest entrance can be reached from, before and after a tile fills.
  std::vector<uint16_t> reach_before;
  std::vector<uint16_t> reach_after;
  std::vector<uint32_t> fill_queue;  // a navigation FillQueue
};

}  // namespace velmora::sim
