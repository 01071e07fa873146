#pragma once
// The buffers of the local repair of a distance fill, apart from the repair itself, so that the
// records that keep them (the tick's scratch) do not depend on the algorithms.

#include <cstdint>
#include <utility>
#include <vector>

#include "ground/search_scratch.h"

namespace velmora::sim {

// Buffers of a fill repair, kept by a caller that repairs often, and the log that takes the
// grid back to where it stood before the last repair.
struct FillRepairScratch {
  // Cells whose old count lost every step that supported it.
  VisitMarks lost_support;
  std::vector<uint32_t> unsupported;
  // (count, cell) pairs, kept as a min-heap.
  std::vector<std::pair<uint16_t, uint32_t>> heap;
  // (cell, count before) for every write, oldest first.
  std::vector<std::pair<uint32_t, uint16_t>> undo;
};

}  // namespace velmora::sim
