#pragma once
// The tiles that held food when the ant update began, marked on a grid, so that an ant far from
// every item learns so from the nine cells around it instead of a walk over every item. While the
// ants act food only shrinks (an item is eaten from, or emptied and removed), and no item moves,
// so every tile that still holds food is marked; a marked tile is then looked at item by item.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/tiles.h"
#include "stores/food_store.h"

namespace velmora::sim {

class FoodTiles {
 public:
  // Marks the grid tile of every item with units left, and answers from the marks until close().
  void mark(const FoodStore& food) {
    if (marks_.size() != GRID_CELLS) marks_.assign(GRID_CELLS, 0);
    for (const uint32_t c : marked_) marks_[c] = 0;
    marked_.clear();
    const size_t n = std::min(food.tile.size(), food.units.size());
    for (size_t i = 0; i < n; ++i) {
      const TilePos f = food.tile[i];
      if (food.units[i] == 0 || !in_grid(f.x, f.y)) continue;
      const size_t c = tile_index(f.x, f.y);
      if (marks_[c] == 0) marked_.push_back(static_cast<uint32_t>(c));
      marks_[c] = 1;
    }
    active_ = true;
  }
  // Ends the update the marks were made for; until the next mark() every tile may hold food.
  void close() { active_ = false; }

  // False only when no grid tile within one of t, in both directions, holds food.
  bool may_hold_food_near(TilePos t) const {
    if (!active_) return true;
    for (int32_t y = int32_t{t.y} - 1; y <= int32_t{t.y} + 1; ++y) {
      for (int32_t x = int32_t{t.x} - 1; x <= int32_t{t.x} + 1; ++x) {
        if (in_grid(x, y) && marks_[tile_index(uint32_t(x), uint32_t(y))] != 0) return true;
      }
    }
    return false;
  }

 private:
  std::vector<uint8_t> marks_;    // per grid cell: 1 when marked
  std::vector<uint32_t> marked_;  // the marked cells, to clear them at the next mark
  bool active_ = false;
};

}  // namespace velmora::sim
