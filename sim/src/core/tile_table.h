#pragma once
// A table of one unsigned 32-bit value per tile, 0 for a tile never written, for the temporary
// per-tile tables of one tick (brood and ant counts, the first ant on each tile). Tiles of the
// grid live in a flat array that is reset entry by entry; tiles off the grid, which no valid world
// has, go to a side list.
//
// The list of written entries has a fixed room, taken with the array on the first write, so a
// table allocates nothing after that however its users' counts move from tick to tick. A tick
// that writes more entries than the room resets the whole array instead, which costs no more than
// visiting that many scattered entries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

class TileTable {
 public:
  // Entries noted for a reset before the whole array is reset instead.
  static constexpr size_t TOUCHED_ROOM = 16'384;

  uint32_t get(TilePos t) const {
    if (in_grid(t.x, t.y)) return cells_.empty() ? 0 : cells_[tile_index(t.x, t.y)];
    for (const auto& [tile, value] : outside_) {
      if (tile == t) return value;
    }
    return 0;
  }

  uint32_t& at(TilePos t) {
    if (in_grid(t.x, t.y)) {
      if (cells_.empty()) {
        cells_.assign(GRID_CELLS, 0);
        touched_.reserve(TOUCHED_ROOM);
      }
      const size_t i = tile_index(t.x, t.y);
      // A cell is noted each time it is written from 0; a repeat only costs one more reset.
      if (cells_[i] == 0 && !reset_all_) {
        if (touched_.size() < TOUCHED_ROOM) {
          touched_.push_back(static_cast<uint32_t>(i));
        } else {
          reset_all_ = true;
        }
      }
      return cells_[i];
    }
    for (auto& [tile, value] : outside_) {
      if (tile == t) return value;
    }
    return outside_.emplace_back(t, 0).second;
  }

  // Back to all zeros.
  void clear() {
    if (reset_all_) {
      std::fill(cells_.begin(), cells_.end(), 0u);
      reset_all_ = false;
    } else {
      for (uint32_t i : touched_) cells_[i] = 0;
    }
    touched_.clear();
    outside_.clear();
  }

 private:
  std::vector<uint32_t> cells_;
  std::vector<uint32_t> touched_;
  std::vector<std::pair<TilePos, uint32_t>> outside_;
  bool reset_all_ = false;
};

}  // namespace velmora::sim
