#include "world/pheromone_cells.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "world/pheromone.h"

namespace velmora::sim {

namespace {

// The largest number among `n` cells, or +0.0 when none is larger; NaN cells are passed over.
// Sixteen lanes, so the comparisons run as independent vector chains.
float pheromone_cells_largest(const float* cells, size_t n) {
  constexpr size_t LANES = 16;
  std::array<float, LANES> lanes{};
  size_t i = 0;
  for (; i + LANES <= n; i += LANES) {
    for (size_t k = 0; k < LANES; ++k) {
      const float v = cells[i + k];
      lanes[k] = v > lanes[k] ? v : lanes[k];
    }
  }
  float largest = 0.0f;
  for (; i < n; ++i) largest = cells[i] > largest ? cells[i] : largest;
  for (const float lane : lanes) largest = lane > largest ? lane : largest;
  return largest;
}

bool pheromone_cell_is_plus_zero(float v) { return std::bit_cast<uint32_t>(v) == 0; }

}  // namespace

void PheromoneCells::deposit_capped(size_t i, float amount) {
  assert(i < cells_.size());
  float& cell = cells_[i];
  sim::deposit_capped(cell, amount);
  note_write(i, cell);
}

void PheromoneCells::assign(std::vector<float> cells) {
  cells_ = std::move(cells);
  relearn();
}

PheromoneCells::Run PheromoneCells::trimmed_run(const float* row, uint32_t lo, uint32_t hi) {
  while (lo < hi && pheromone_cell_is_plus_zero(row[lo])) ++lo;
  while (hi > lo && pheromone_cell_is_plus_zero(row[hi - 1])) --hi;
  if (lo == hi) return Run{};
  return Run{static_cast<uint16_t>(lo), static_cast<uint16_t>(hi)};
}

void PheromoneCells::relearn() {
  const float* c = cells_.data();
  const size_t n = cells_.size();
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const size_t start = std::min(n, size_t{y} * MAP_WIDTH);
    const size_t stop = std::min(n, start + MAP_WIDTH);
    runs_[y] = trimmed_run(c + start, 0, static_cast<uint32_t>(stop - start));
  }
  bound_ = pheromone_cells_largest(c, n);
}

std::optional<size_t> PheromoneCells::first_above(float threshold) {
  // A threshold that +0.0 passes, or NaN, leaves nothing to rule out.
  const bool rules_out = threshold >= 0.0f;
  if (rules_out && !(bound_ > threshold)) return std::nullopt;
  const float* c = cells_.data();
  float largest = 0.0f;
  if (rules_out && cells_.size() == GRID_CELLS) {
    for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
      const Run r = runs_[y];
      const float* row = c + size_t{y} * MAP_WIDTH;
      const float run_largest = pheromone_cells_largest(row + r.lo, size_t{r.hi} - r.lo);
      if (run_largest > threshold) {
        // The largest value is one of the run's cells, so the search finds it.
        for (uint32_t x = r.lo; x < r.hi; ++x) {
          if (row[x] > threshold) return tile_index(x, y);
        }
      }
      largest = std::max(largest, run_largest);
    }
  } else {
    for (size_t i = 0; i < cells_.size(); ++i) {
      if (c[i] > threshold) return i;
    }
    largest = pheromone_cells_largest(c, cells_.size());
  }
  bound_ = largest;
  return std::nullopt;
}

void PheromoneCells::become_sum_of(std::span<const PheromoneCells* const> grids) {
  if (cells_.size() != GRID_CELLS) {
    cells_.assign(GRID_CELLS, 0.0f);
    runs_ = {};
  }
  float largest = 0.0f;
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const size_t start = size_t{y} * MAP_WIDTH;
    float* row = cells_.data() + start;
    // The row's cells outside its run are +0.0 already.
    std::fill(row + runs_[y].lo, row + runs_[y].hi, 0.0f);
    // A sum started at +0.0 is never -0.0, so the +0.0 cells outside a grid's run, left out,
    // would have left it as it is.
    uint32_t lo = MAP_WIDTH, hi = 0;
    for (const PheromoneCells* g : grids) {
      const Run r = g->runs_[y];
      const size_t have = g->cells_.size() > start ? g->cells_.size() - start : 0;
      const auto end = static_cast<uint32_t>(std::min<size_t>(r.hi, have));
      if (r.lo >= end) continue;
      const float* from = g->cells_.data() + start;
      for (uint32_t x = r.lo; x < end; ++x) row[x] += from[x];
      lo = std::min<uint32_t>(lo, r.lo);
      hi = std::max(hi, end);
    }
    if (lo < hi) {
      runs_[y] = Run{static_cast<uint16_t>(lo), static_cast<uint16_t>(hi)};
      largest = std::max(largest, pheromone_cells_largest(row + lo, hi - lo));
    } else {
      runs_[y] = Run{};
    }
  }
  bound_ = largest;
}

bool PheromoneCells::knowledge_holds() const {
  if (!(bound_ >= 0.0f)) return false;
  // +0.0 is the float whose bits are all zero, so a stretch of them compares equal to this row.
  static constexpr std::array<float, MAP_WIDTH> PLUS_ZERO_ROW{};
  const auto all_plus_zero = [](const float* cells, size_t n) {
    return n == 0 || std::memcmp(cells, PLUS_ZERO_ROW.data(), n * sizeof(float)) == 0;
  };
  // Row by row, without a pass per cell: the debug builds check every layer on every tick.
  const size_t n = cells_.size();
  for (size_t y = 0, start = 0; start < n; ++y, start += MAP_WIDTH) {
    const float* row = cells_.data() + start;
    const size_t width = std::min<size_t>(MAP_WIDTH, n - start);
    // A row past the whole grid's may hold anything up to the bound.
    const size_t hi = y < MAP_HEIGHT ? std::min<size_t>(runs_[y].hi, width) : width;
    const size_t lo = y < MAP_HEIGHT ? std::min<size_t>(runs_[y].lo, hi) : 0;
    if (!all_plus_zero(row, lo) || !all_plus_zero(row + hi, width - hi)) return false;
    if (pheromone_cells_largest(row + lo, hi - lo) > bound_) return false;
  }
  return true;
}

}  // namespace velmora::sim
