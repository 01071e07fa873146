#include "world/pheromone_cells.h"

#include <algorithm>
#include <bit>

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

// Whether any of `n` cells is anything but +0.0, by bits: -0.0 and NaN count as values.
bool pheromone_cells_any_bits(const float* cells, size_t n) {
  uint32_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits |= std::bit_cast<uint32_t>(cells[i]);
  return bits != 0;
}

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

void PheromoneCells::relearn() {
  const float* c = cells_.data();
  const size_t n = cells_.size();
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const size_t start = std::min(n, size_t{y} * MAP_WIDTH);
    const size_t stop = std::min(n, start + MAP_WIDTH);
    rows_[y] = pheromone_cells_any_bits(c + start, stop - start) ? 1 : 0;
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
      if (rows_[y] == 0) continue;
      const float* row = c + size_t{y} * MAP_WIDTH;
      const float row_largest = pheromone_cells_largest(row, MAP_WIDTH);
      if (row_largest > threshold) {
        // The largest value is one of the row's cells, so the search finds it.
        for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
          if (row[x] > threshold) return tile_index(x, y);
        }
      }
      largest = std::max(largest, row_largest);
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

bool PheromoneCells::knowledge_holds() const {
  if (!(bound_ >= 0.0f)) return false;
  const size_t n = cells_.size();
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    const size_t start = std::min(n, size_t{y} * MAP_WIDTH);
    const size_t stop = std::min(n, start + MAP_WIDTH);
    if (rows_[y] == 0 && pheromone_cells_any_bits(cells_.data() + start, stop - start)) {
      return false;
    }
  }
  return std::none_of(cells_.begin(), cells_.end(), [&](float v) { return v > bound_; });
}

}  // namespace velmora::sim
