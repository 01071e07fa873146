#pragma once
// The buffers of the nearest-tile search, apart from the search itself, so that the records
// that keep them (the tick's scratch) do not depend on the algorithms.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

// A visited mark per grid cell for short searches that run many times a tick. Starting a search
// bumps the generation instead of clearing the grid, so a search costs only the cells it visits.
class VisitMarks {
 public:
  void begin() {
    if (marks_.size() != GRID_CELLS) marks_.assign(GRID_CELLS, 0);
    if (++generation_ == 0) {
      std::fill(marks_.begin(), marks_.end(), 0u);
      generation_ = 1;
    }
  }
  // Marks the cell of an in-grid tile; false when it was already marked in this search or lies
  // off the grid (such a tile is never searched).
  bool insert(uint32_t x, uint32_t y) {
    if (!in_grid(x, y)) return false;
    uint32_t& m = marks_[tile_index(x, y)];
    if (m == generation_) return false;
    m = generation_;
    return true;
  }

 private:
  std::vector<uint32_t> marks_;
  uint32_t generation_ = 0;
};

// Buffers of the search, kept by a caller that searches often.
struct SearchScratch {
  VisitMarks visited;
  std::vector<TilePos> queue;
};

}  // namespace velmora::sim
