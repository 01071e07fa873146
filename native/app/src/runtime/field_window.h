#pragma once
// Cutting the habitat rectangle out of a full grid, and reusing the previous frame's window when
// nothing in it changed. Grids may be shorter than the full grid (a damaged colony record): no
// read goes past a grid's end, and a window that cannot be cut whole is never shared.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/tiles.h"
#include "frame_snapshot.h"

namespace velmora::app {

// Row y of the result is grid[y * 554, y * 554 + w) for y in [0, h); a row that runs past the
// grid's end is cut there, and rows that start past it are left out.
// The same into `out`, replacing what it held and reusing its storage.
template <class T>
void copy_field_window_into(std::span<const T> grid, uint16_t w, uint16_t h, std::vector<T>& out) {
  out.clear();
  out.reserve(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y) {
    const size_t start = sim::tile_index(0, y);
    if (start >= grid.size()) break;
    const size_t end = std::min(start + w, grid.size());
    out.insert(out.end(), grid.begin() + static_cast<std::ptrdiff_t>(start),
               grid.begin() + static_cast<std::ptrdiff_t>(end));
  }
}
template <class T>
std::vector<T> copy_field_window(std::span<const T> grid, uint16_t w, uint16_t h) {
  std::vector<T> out;
  copy_field_window_into(grid, w, h, out);
  return out;
}

// Whether the previous window holds exactly the habitat rectangle of the grid. Values compare
// with ==, so a NaN never matches (a NaN layer is always copied afresh) and -0.0 matches +0.0.
template <class T>
bool window_matches(std::span<const T> grid, const std::vector<T>& previous, uint16_t w,
                    uint16_t h) {
  if (previous.size() != size_t{w} * h) return false;
  if (h > 0 && sim::tile_index(0, h - 1u) + w > grid.size()) return false;
  for (uint32_t y = 0; y < h; ++y) {
    const T* g = grid.data() + sim::tile_index(0, y);
    const T* p = previous.data() + size_t{y} * w;
    // The whole row is compared without an early exit so that the loop vectorises; a frame
    // differs from the last mostly in a few rows or not at all.
    bool equal = true;
    for (uint32_t x = 0; x < w; ++x) equal &= (g[x] == p[x]);
    if (!equal) return false;
  }
  return true;
}

// The previous window itself when it matches the grid, else a fresh copy.
template <class T>
records::FieldWindow<T> share_field_window(std::span<const T> grid,
                                           const records::FieldWindow<T>& previous, uint16_t w,
                                           uint16_t h) {
  if (previous && window_matches(grid, *previous, w, h)) return previous;
  return std::make_shared<const std::vector<T>>(copy_field_window(grid, w, h));
}

// The same rule for a grid kept whole rather than cut to the habitat.
template <class T>
records::FieldWindow<T> share_whole_grid(std::span<const T> grid,
                                         const records::FieldWindow<T>& previous) {
  if (previous && previous->size() == grid.size()) {
    bool equal = true;
    for (size_t i = 0; i < grid.size(); ++i) equal &= (grid[i] == (*previous)[i]);
    if (equal) return previous;
  }
  return std::make_shared<const std::vector<T>>(grid.begin(), grid.end());
}

}  // namespace velmora::app
