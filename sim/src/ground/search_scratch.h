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
// The marks are 16 bits wide so that the cells of one search share as few cache lines as they
// can; the grid is cleared once every 65,535 searches.
class VisitMarks {
 public:
  void begin() {
    if (marks_.size() != GRID_CELLS) marks_.assign(GRID_CELLS, 0);
    if (++generation_ == 0) {
      std::fill(marks_.begin(), marks_.end(), uint16_t{0});
      generation_ = 1;
    }
  }
  // Marks the cell of an in-grid tile; false when it was already marked in this search or lies
  // off the grid (such a tile is never searched).
  bool insert(uint32_t x, uint32_t y) {
    if (!in_grid(x, y)) return false;
    return insert_at(tile_index(x, y));
  }
  // Whether the cell of index i, which must lie in the grid, is marked in this search.
  bool contains_at(size_t i) const { return marks_[i] == generation_; }
  // The same by the cell's index, which must lie in the grid.
  bool insert_at(size_t i) {
    uint16_t& m = marks_[i];
    if (m == generation_) return false;
    m = generation_;
    return true;
  }

 private:
  std::vector<uint16_t> marks_;
  uint16_t generation_ = 0;
};

// Buffers of the search, kept by a caller that searches often.
struct SearchScratch {
  VisitMarks visited;
  std::vector<TilePos> queue;
};

}  // namespace velmora::sim
