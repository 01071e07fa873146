#pragma once
// How many ants stand around a tile, answered from a count per tile instead of a walk over every
// ant: a digger weighs up to some thousand candidate tiles per search, and a walk per candidate
// would make digging cost grow with the square of the colony. The counts are exact: the ant
// update notes every ant's move at the end of its turn, and the one ant that may have moved
// since (the ant taking its turn) is corrected for when asking.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "numeric.h"
#include "stores/ant_store.h"

namespace velmora::sim {

// An ant's tile in signed coordinates: a position off the grid keeps its distance.
struct SignedTile {
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(const SignedTile&, const SignedTile&) = default;
};

inline SignedTile signed_tile_of(Vec2f p) {
  return {sat_cast<int32_t>(p.x * 0.125f), sat_cast<int32_t>(p.y * 0.125f)};
}

class AntCrowds {
 public:
  bool active() const { return active_; }

  // Counts every ant of the store at its tile.
  void build(const AntStore& ants) {
    if (counts_.size() != GRID_CELLS) counts_.assign(GRID_CELLS, 0);
    at_.resize(ants.size());
    off_grid_.clear();
    for (size_t r = 0; r < ants.size(); ++r) {
      at_[r] = signed_tile_of(ants.position[r]);
      add(r);
    }
    active_ = true;
  }

  // Ant `row` now stands at `now`.
  void moved(size_t row, Vec2f now) {
    const SignedTile t = signed_tile_of(now);
    if (row >= at_.size() || t == at_[row]) return;
    remove(row);
    at_[row] = t;
    add(row);
  }

  // The number of ants whose tile lies within `reach` of (x, y) in both directions, with ant
  // `acting` counted where it stands now rather than where it was last noted.
  uint32_t count_near(const AntStore& ants, size_t acting, int32_t x, int32_t y,
                      int32_t reach) const {
    uint32_t n = 0;
    const int32_t x0 = std::max(x - reach, 0), x1 = std::min(x + reach, int32_t{MAP_WIDTH} - 1);
    const int32_t y0 = std::max(y - reach, 0), y1 = std::min(y + reach, int32_t{MAP_HEIGHT} - 1);
    for (int32_t yy = y0; yy <= y1; ++yy) {
      const size_t base = tile_index(0, static_cast<uint32_t>(yy));
      for (int32_t xx = x0; xx <= x1; ++xx) n += counts_[base + static_cast<size_t>(xx)];
    }
    auto near = [&](SignedTile t) {
      return int64_t{t.x} - x <= reach && x - int64_t{t.x} <= reach && int64_t{t.y} - y <= reach &&
             y - int64_t{t.y} <= reach;
    };
    for (const uint32_t r : off_grid_) n += near(at_[r]) ? 1u : 0u;
    if (acting < at_.size() && acting < ants.size()) {
      const SignedTile now = signed_tile_of(ants.position[acting]);
      if (now != at_[acting]) n = n - (near(at_[acting]) ? 1u : 0u) + (near(now) ? 1u : 0u);
    }
    return n;
  }

  // Returns every count to zero, touching only the cells that hold ants.
  void clear() {
    for (size_t r = 0; r < at_.size(); ++r) {
      const SignedTile t = at_[r];
      if (in_grid(t.x, t.y)) counts_[tile_index(uint32_t(t.x), uint32_t(t.y))] = 0;
    }
    at_.clear();
    off_grid_.clear();
    active_ = false;
  }

 private:
  void add(size_t row) {
    const SignedTile t = at_[row];
    if (in_grid(t.x, t.y)) {
      ++counts_[tile_index(uint32_t(t.x), uint32_t(t.y))];
    } else {
      off_grid_.push_back(static_cast<uint32_t>(row));
    }
  }
  void remove(size_t row) {
    const SignedTile t = at_[row];
    if (in_grid(t.x, t.y)) {
      --counts_[tile_index(uint32_t(t.x), uint32_t(t.y))];
      return;
    }
    for (size_t i = 0; i < off_grid_.size(); ++i) {
      if (off_grid_[i] == row) {
        off_grid_[i] = off_grid_.back();
        off_grid_.pop_back();
        return;
      }
    }
  }

  std::vector<uint32_t> counts_;    // ants per grid cell
  std::vector<SignedTile> at_;      // per ant row, the tile it is counted on
  std::vector<uint32_t> off_grid_;  // rows of the ants counted off the grid
  bool active_ = false;
};

}  // namespace velmora::sim
