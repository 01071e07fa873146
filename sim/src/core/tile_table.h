#pragma once
// A table of one unsigned 32-bit value per tile, 0 for a tile never written, for the temporary
// per-tile tables of one tick (brood and ant counts, the first ant on each tile). Tiles of the
// grid live in a flat array that is reset entry by entry, so a table reused every tick allocates
// nothing once it has grown; tiles off the grid, which no valid world has, go to a side list.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

class TileTable {
 public:
  uint32_t get(TilePos t) const {
    if (in_grid(t.x, t.y)) return cells_.empty() ? 0 : cells_[tile_index(t.x, t.y)];
    for (const auto& [tile, value] : outside_) {
      if (tile == t) return value;
    }
    return 0;
  }

  uint32_t& at(TilePos t) {
    if (in_grid(t.x, t.y)) {
      if (cells_.empty()) cells_.assign(GRID_CELLS, 0);
      const size_t i = tile_index(t.x, t.y);
      // A cell is noted each time it is written from 0; a repeat only costs one more reset.
      if (cells_[i] == 0) touched_.push_back(static_cast<uint32_t>(i));
      return cells_[i];
    }
    for (auto& [tile, value] : outside_) {
      if (tile == t) return value;
    }
    return outside_.emplace_back(t, 0).second;
  }

  // Back to all zeros.
  void clear() {
    for (uint32_t i : touched_) cells_[i] = 0;
    touched_.clear();
    outside_.clear();
  }

 private:
  std::vector<uint32_t> cells_;
  std::vector<uint32_t> touched_;
  std::vector<std::pair<TilePos, uint32_t>> outside_;
};

}  // namespace velmora::sim
