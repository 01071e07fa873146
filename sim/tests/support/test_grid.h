#pragma once
// A whole habitat grid built by hand for tests: one material everywhere, with rows, rectangles
// and single tiles painted on top.

#include <cstdint>
#include <vector>

#include "core/tiles.h"

namespace velmora::sim::test {

struct TestGrid {
  explicit TestGrid(TileMaterial fill) : cells(GRID_CELLS, fill) {}
  TestGrid& set(uint32_t x, uint32_t y, TileMaterial m) {
    cells[tile_index(x, y)] = m;
    return *this;
  }
  // Inclusive rectangle.
  TestGrid& rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, TileMaterial m) {
    for (uint32_t y = y0; y <= y1; ++y) {
      for (uint32_t x = x0; x <= x1; ++x) set(x, y, m);
    }
    return *this;
  }
  TestGrid& rows(uint32_t y0, uint32_t y1, TileMaterial m) {
    return rect(0, y0, MAP_WIDTH - 1, y1, m);
  }
  Tiles tiles() const { return cells; }
  TileMaterial at(uint32_t x, uint32_t y) const { return cells[tile_index(x, y)]; }

  std::vector<TileMaterial> cells;
};

}  // namespace velmora::sim::test
