#pragma once
// How many ants stand around a tile, answered from a count per tile instead of a walk over every
// ant: a digger weighs up to some thousand candidate tiles per search, and a walk per candidate
// would make digging cost grow with the square of the colony. The counts are exact: the ant
// update notes every ant's move at the end of its turn, and the one ant that may have moved
// since (the ant taking its turn) is corrected for when asking. Beside the count per tile, each
// tile keeps the count of its column within the diggers' reach above and below, so that a digger's
// question about its reach adds up one row of column counts instead of every tile of the square.
// The column counts are stored column by column: a move rewrites the counts of one column's
// stretch, side by side in memory, where a row-major store would touch a cache line per row.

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
  // The reach the column counts are kept for: the diggers weigh company this far away.
  static constexpr int32_t COLUMN_REACH = 6;

  bool active() const { return active_; }

  // Counts every ant of the store at its tile. The counts stay after an update closes, and ants
  // move little between updates, so a store of the same size is counted by noting the moves of
  // the ants whose tile differs from the one they are counted on; the counts say where the ants
  // are, whichever ant holds a row.
  void build(const AntStore& ants) {
    if (counts_.size() != GRID_CELLS || columns_.size() != GRID_CELLS) {
      counts_.assign(GRID_CELLS, 0);
      columns_.assign(GRID_CELLS, 0);
      at_.clear();
      off_grid_.clear();
    }
    if (at_.size() == ants.size()) {
      for (size_t r = 0; r < ants.size(); ++r) moved(r, ants.position[r]);
    } else {
      clear();
      at_.resize(ants.size());
      for (size_t r = 0; r < ants.size(); ++r) {
        at_[r] = signed_tile_of(ants.position[r]);
        add(r);
      }
    }
    active_ = true;
  }

  // Ends the update or search the counts were built for; they stay for the next build.
  void close() { active_ = false; }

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
    if (reach == COLUMN_REACH && in_grid(x, y)) {
      // The column counts of row y already hold the rows y0..y1, clipped alike.
      const uint32_t* at_row = &columns_[column_index(0, static_cast<uint32_t>(y))];
      for (int32_t xx = x0; xx <= x1; ++xx)
        n += at_row[size_t{MAP_HEIGHT} * static_cast<size_t>(xx)];
    } else {
      for (int32_t yy = y0; yy <= y1; ++yy) {
        const size_t base = tile_index(0, static_cast<uint32_t>(yy));
        for (int32_t xx = x0; xx <= x1; ++xx) n += counts_[base + static_cast<size_t>(xx)];
      }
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

  // Returns every count to zero, touching only the cells that hold ants, and closes.
  void clear() {
    for (size_t r = 0; r < at_.size(); ++r) {
      const SignedTile t = at_[r];
      if (!in_grid(t.x, t.y)) continue;
      counts_[tile_index(uint32_t(t.x), uint32_t(t.y))] = 0;
      for_column_of(t, [](uint32_t& c) { c = 0; });
    }
    at_.clear();
    off_grid_.clear();
    active_ = false;
  }

 private:
  // Runs fn on the column count of every tile whose column reach holds tile t, which lies in the
  // grid.
  template <typename Fn>
  void for_column_of(SignedTile t, Fn fn) {
    const int32_t y0 = std::max(t.y - COLUMN_REACH, 0);
    const int32_t y1 = std::min(t.y + COLUMN_REACH, int32_t{MAP_HEIGHT} - 1);
    uint32_t* column = &columns_[column_index(static_cast<uint32_t>(t.x), 0)];
    for (int32_t yy = y0; yy <= y1; ++yy) fn(column[yy]);
  }

  // The cell of tile (x, y) in the column counts.
  static size_t column_index(uint32_t x, uint32_t y) { return size_t{x} * MAP_HEIGHT + y; }

  void add(size_t row) {
    const SignedTile t = at_[row];
    if (in_grid(t.x, t.y)) {
      ++counts_[tile_index(uint32_t(t.x), uint32_t(t.y))];
      for_column_of(t, [](uint32_t& c) { ++c; });
    } else {
      off_grid_.push_back(static_cast<uint32_t>(row));
    }
  }
  void remove(size_t row) {
    const SignedTile t = at_[row];
    if (in_grid(t.x, t.y)) {
      --counts_[tile_index(uint32_t(t.x), uint32_t(t.y))];
      for_column_of(t, [](uint32_t& c) { --c; });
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

  std::vector<uint32_t> counts_;  // ants per grid cell
  // Per tile, by column_index: ants on its column within COLUMN_REACH rows of it.
  std::vector<uint32_t> columns_;
  std::vector<SignedTile> at_;      // per ant row, the tile it is counted on
  std::vector<uint32_t> off_grid_;  // rows of the ants counted off the grid
  bool active_ = false;
};

}  // namespace velmora::sim
