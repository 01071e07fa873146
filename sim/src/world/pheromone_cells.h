#pragma once
// The cells of one pheromone grid, together with what is known of them without reading them:
// per row, a run of columns outside which every cell is +0.0, and a number no cell rises above.
// Most of a colony's layers is +0.0, and the tick's passes and the strong-trail search skip what
// this knowledge rules out. A cell missed by a writer would change their results, so the cells
// are written only through this type, which keeps the knowledge as it writes.
//
// The knowledge is conservative: a run may take in cells of +0.0, and the bound may lie above
// every cell, never the other way round. It is not part of the grid's value: two grids with the
// same cells compare equal whatever each knows.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim {

// No cell holds more than this after a deposit or a diffusion pass.
inline constexpr float PHEROMONE_CAP = 8.0f;

class PheromoneCells {
 public:
  PheromoneCells() = default;
  // Takes `cells` of any length and learns their runs and bound by reading them all.
  explicit PheromoneCells(std::vector<float> cells) { assign(std::move(cells)); }

  // The whole grid, every cell +0.0: every run empty and the bound 0, with nothing to read.
  static PheromoneCells zeros() {
    PheromoneCells c;
    c.cells_.assign(GRID_CELLS, 0.0f);
    return c;
  }

  size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }
  const float* data() const { return cells_.data(); }
  const float* begin() const { return cells_.data(); }
  const float* end() const { return cells_.data() + cells_.size(); }
  float operator[](size_t i) const { return cells_[i]; }
  const std::vector<float>& vector() const { return cells_; }

  // Sets cell `i` (below size()).
  void set(size_t i, float value) {
    assert(i < cells_.size());
    cells_[i] = value;
    note_write(i, value);
  }
  // Raises cell `i` (below size()) by `amount`, to at most the cap of every pheromone cell; a NaN
  // sum gives the cap.
  void deposit_capped(size_t i, float amount);
  // Replaces every cell, reading them all to learn their runs and bound.
  void assign(std::vector<float> cells);
  // Makes this a whole grid whose every cell is +0.0 plus the same cell of each of `grids` in
  // turn, in the order given; cells past a short grid's end add nothing. Reads and writes only
  // the columns that this grid's runs and the grids' runs take in.
  void become_sum_of(std::span<const PheromoneCells* const> grids);

  // False when every cell of row y is +0.0 (only rows of a whole grid are known).
  bool row_may_hold_values(uint32_t y) const {
    return y >= MAP_HEIGHT || runs_[y].lo < runs_[y].hi;
  }
  // No cell holds a number above this; NaN cells are left out, as they pass no comparison. Never
  // negative and never NaN.
  float upper_bound() const { return bound_; }

  // The first cell, in grid order, whose value is above `threshold`. Rows of +0.0 and a bound at
  // or below a threshold that is not negative rule cells out unread; a search that finds
  // nothing leaves the bound at the largest value it read.
  std::optional<size_t> first_above(float threshold);

  // Whether the knowledge holds for the cells as they are: every cell outside its row's run is
  // +0.0 and no cell rises above the bound. Reads every cell: for tests and debug checks.
  bool knowledge_holds() const;

  friend bool operator==(const PheromoneCells& a, const PheromoneCells& b) {
    return a.cells_ == b.cells_;
  }

 private:
  // The tick's passes, which rewrite runs of cells and keep the knowledge themselves.
  friend struct PheromoneStep;

  // The columns [lo, hi) of a row that may hold anything but +0.0; empty when lo == hi.
  struct Run {
    uint16_t lo = 0;
    uint16_t hi = 0;
  };

  void note_write(size_t i, float value) {
    const size_t y = i / MAP_WIDTH;
    if (y < MAP_HEIGHT) {
      const auto x = static_cast<uint16_t>(i - y * MAP_WIDTH);
      Run& r = runs_[y];
      if (r.lo == r.hi) {
        r = Run{x, static_cast<uint16_t>(x + 1)};
      } else {
        r.lo = std::min(r.lo, x);
        r.hi = std::max(r.hi, static_cast<uint16_t>(x + 1));
      }
    }
    if (value > bound_) bound_ = value;
  }
  // The part of columns [lo, hi) of a row left once the cells of +0.0 at either end are dropped.
  static Run trimmed_run(const float* row, uint32_t lo, uint32_t hi);
  // Learns the runs and the bound from the cells.
  void relearn();

  std::vector<float> cells_;
  // Per row of the whole grid; a row of a shorter grid counts only the cells it has.
  std::array<Run, MAP_HEIGHT> runs_{};
  float bound_ = 0.0f;
};

}  // namespace velmora::sim
