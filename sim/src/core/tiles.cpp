/*
 * Decides where ants can stand and step by reading materials from the caller's tile span. The base
 * test is clinging_at: walkable_neighbours keeps only targets that pass it, and is_standable falls
 * back on that list for an open tile with nothing solid beside it. The remaining code picks out
 * tiles by column, window or row range. Only OpenTilesInRect keeps state, a cursor that successive
 * calls move forward.
 */
#include "core/tiles.h"

#include <algorithm>

namespace velmora::sim {
namespace {

bool clinging_at(Tiles tiles, int64_t x, int64_t y) {
  const auto m = tile_at(tiles, x, y);
  if (!m || !is_open(*m)) return false;
  // Below first: most standing ants stand on a floor.
  return solid_at(tiles, x, y + 1) || solid_at(tiles, x, y - 1) || solid_at(tiles, x - 1, y) ||
         solid_at(tiles, x + 1, y);
}

}  // namespace

bool is_clinging_standable(Tiles tiles, uint32_t x, uint32_t y) { return clinging_at(tiles, x, y); }

bool is_standable(Tiles tiles, uint32_t x, uint32_t y) {
  const auto m = tile_at(tiles, x, y);
  if (!m || !is_open(*m)) return false;
  return clinging_at(tiles, x, y) || !walkable_neighbours(tiles, x, y).empty();
}

NeighbourList walkable_neighbours(Tiles tiles, uint32_t x, uint32_t y) {
  NeighbourList out;
  const auto origin = tile_at(tiles, x, y);
  if (!origin) return out;
  const int64_t ox = x, oy = y;
  auto add = [&](int64_t nx, int64_t ny) {
    // The narrowing loses nothing: clinging_at is true only inside the grid, so x is at most 553
    // and y at most 311.
    out.push_back(TilePos{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)});
  };

  constexpr int64_t ORTHO[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
  for (const auto& d : ORTHO) {
    if (clinging_at(tiles, ox + d[0], oy + d[1])) add(ox + d[0], oy + d[1]);
  }

  constexpr int64_t DIAG[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  const bool origin_dug = is_tunnel_or_chamber(*origin);
  for (const auto& d : DIAG) {
    const int64_t nx = ox + d[0], ny = oy + d[1];
    // Passing this test also guarantees that the target has a material, which the dereference of
    // tile_at below relies on.
    if (!clinging_at(tiles, nx, ny)) continue;
    const bool side_x = solid_at(tiles, nx, oy);  // the horizontal neighbour of the origin
    const bool side_y = solid_at(tiles, ox, ny);  // the vertical neighbour of the origin
    const bool dug = origin_dug || is_tunnel_or_chamber(*tile_at(tiles, nx, ny));
    if (diagonal_step_allowed(dug, side_x, side_y)) add(nx, ny);
  }
  return out;
}

std::optional<uint16_t> surface_row(Tiles tiles, uint32_t x) {
  for (uint32_t r = 1; r < SURFACE_ROWS; ++r) {
    const auto m = tile_at(tiles, x, r);
    if (!m) return std::nullopt;
    // With rows 1 to 7 open and row 8 solid this gives 7; if row 1 is not open it gives 0.
    if (!is_open(*m)) return static_cast<uint16_t>(r - 1);
  }
  return std::nullopt;
}

WindowList tiles_in_window(uint32_t x, uint32_t y, uint16_t w, uint16_t h) {
  WindowList out;
  if (w == 0 || h == 0) return out;
  const uint32_t x0 = x >= 4 ? x - 4 : 0;
  const uint32_t y0 = y >= 4 ? y - 4 : 0;
  // Summed in 64 bits so that a huge x cannot wrap. With w = 277, x = 2 gives columns 0 to 6,
  // while x = 300 gives x0 = 296 and x1 = 276, an empty window.
  const auto x1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{x} + 4, w - 1u));
  const auto y1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{y} + 4, h - 1u));
  for (uint32_t ty = y0; ty <= y1 && y0 <= y1; ++ty) {
    for (uint32_t tx = x0; tx <= x1 && x0 <= x1; ++tx) {
      out.push_back(TilePos{static_cast<uint16_t>(tx), static_cast<uint16_t>(ty)});
    }
  }
  return out;
}

OpenTilesInRect::OpenTilesInRect(uint32_t y0, uint32_t y1, std::optional<TilePos> excluded)
    : y_(y0), y_end_(std::min(y1, MAP_HEIGHT)), excluded_(excluded) {}

std::optional<Vec2f> OpenTilesInRect::open_tiles_in_rect_next(Tiles tiles) {
  // Repeats come from the stored position without reading the tiles, so a tile filled between
  // calls still yields its remaining ones.
  if (repeats_left_ > 0) {
    --repeats_left_;
    return current_;
  }
  while (y_ < y_end_) {
    while (x_ < MAP_WIDTH) {
      const uint32_t tx = x_++;
      const auto m = tile_at(tiles, tx, y_);
      if (!m || !is_open(*m)) continue;
      if (excluded_ && excluded_->x == tx && excluded_->y == y_) continue;
      current_ = tile_centre(tx, y_);
      repeats_left_ = 3;
      return current_;
    }
    x_ = 0;
    ++y_;
  }
  return std::nullopt;
}

}  // namespace velmora::sim
