#pragma once
// The buffers of the reliefs, apart from the relief algorithms, so that the records that keep
// them (the tick's scratch) do not depend on the algorithms.

#include "core/tile_table.h"
#include "ground/search_scratch.h"

namespace velmora::sim {

// Buffers of the reliefs, kept by the tick.
struct ReliefScratch {
  SearchScratch search;
  TileTable counts;
};

}  // namespace velmora::sim
