#pragma once
// The order in which the breadth-first search of nearest_tile, stepping up, left, right, down,
// meets the tiles of its rectangle, worked out tile by tile with no queue and no marks, so that a
// walk through it can stop at any tile and go on later from there at no cost.
//
// The search passes through any material, so it meets the tiles of the rectangle ring by ring,
// ring d holding the tiles d steps from the start. Without edges, ring d (d >= 1) is met in this
// order, as offsets from the start:
//   (0, -d);
//   the upper half row by row downwards, left tile before right: (-k, k - d), (k, k - d) for
//   k = 1 .. d - 1;
//   the lower left side outwards in: (j - d, j) for j = 0 .. d - 1;
//   the lower right side outwards in: (d - j, j) for j = 0 .. d - 1;
//   (0, d).
// Each tile of ring d + 1 is met from the first of its (at most two) neighbours in ring d that
// point back toward the start; both lie between the start and the tile, so both lie in the
// rectangle whenever the tile does. The edges therefore drop tiles from a ring without reordering
// those left, and the rectangle's rings are the rings above with the tiles outside dropped.
//
// A start outside the rectangle is searched from, but never marked: the one tile of the
// rectangle beside it, if any, is met first, and the search then goes on as if it had started
// there.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/tiles.h"

namespace velmora::sim {

class SearchOrder {
 public:
  SearchOrder() = default;

  // The tiles of the rectangle 0..w-1 by 0..h-1 (cut to the grid) as met from `start`.
  SearchOrder(TilePos start, uint32_t w, uint32_t h) {
    const auto rw = static_cast<int32_t>(std::min(w, MAP_WIDTH));
    const auto rh = static_cast<int32_t>(std::min(h, MAP_HEIGHT));
    int32_t sx = start.x, sy = start.y;
    if (rw == 0 || rh == 0) return;
    if (sx < rw && sy < rh) {
      root_first_ = false;
    } else if (sx == rw && sy < rh) {
      sx = rw - 1;
      root_first_ = true;
    } else if (sy == rh && sx < rw) {
      sy = rh - 1;
      root_first_ = true;
    } else {
      return;
    }
    sx_ = sx;
    sy_ = sy;
    left_ = sx;
    right_ = rw - 1 - sx;
    up_ = sy;
    down_ = rh - 1 - sy;
    last_ring_ = std::max(left_, right_) + std::max(up_, down_);
    ring_ = 1;
    index_ = 0;
  }

  // The next tile met, or none once every tile of the rectangle has been met.
  std::optional<TilePos> next() {
    if (root_first_) {
      root_first_ = false;
      return at(0, 0);
    }
    while (ring_ <= last_ring_) {
      const int32_t d = ring_;
      const int32_t i = index_;
      if (i == 0) {
        // The tile straight up.
        index_ = 1;
        if (d <= up_) return at(0, -d);
      } else if (i <= 2 * d - 2) {
        // The upper half: pair k holds indices 2k - 1 (left) and 2k (right).
        const int32_t k = (i + 1) / 2;
        const int32_t k_first = std::max(1, d - up_);
        const int32_t k_last = std::min(d - 1, std::max(left_, right_));
        if (k < k_first) {
          index_ = 2 * k_first - 1;
        } else if (k > k_last) {
          index_ = 2 * d - 1;
        } else {
          index_ = i + 1;
          const bool left = i % 2 == 1;
          if (left ? k <= left_ : k <= right_) return at(left ? -k : k, k - d);
        }
      } else if (i <= 3 * d - 2) {
        // The lower left side.
        const int32_t j = i - (2 * d - 1);
        const int32_t j_first = std::max(0, d - left_);
        const int32_t j_last = std::min(d - 1, down_);
        if (j < j_first) {
          index_ = 2 * d - 1 + j_first;
        } else if (j > j_last) {
          index_ = 3 * d - 1;
        } else {
          index_ = i + 1;
          return at(j - d, j);
        }
      } else if (i <= 4 * d - 2) {
        // The lower right side.
        const int32_t j = i - (3 * d - 1);
        const int32_t j_first = std::max(0, d - right_);
        const int32_t j_last = std::min(d - 1, down_);
        if (j < j_first) {
          index_ = 3 * d - 1 + j_first;
        } else if (j > j_last) {
          index_ = 4 * d - 1;
        } else {
          index_ = i + 1;
          return at(d - j, j);
        }
      } else {
        // The tile straight down ends the ring.
        ++ring_;
        index_ = 0;
        if (d <= down_) return at(0, d);
      }
    }
    return std::nullopt;
  }

 private:
  TilePos at(int32_t dx, int32_t dy) const {
    return TilePos{static_cast<uint16_t>(sx_ + dx), static_cast<uint16_t>(sy_ + dy)};
  }

  int32_t sx_ = 0, sy_ = 0;
  // Steps from the start to each edge of the rectangle.
  int32_t left_ = 0, right_ = 0, up_ = 0, down_ = 0;
  // The ring and the index in it of the next tile to consider; past the last ring, the order
  // is done.
  int32_t ring_ = 1;
  int32_t index_ = 0;
  int32_t last_ring_ = 0;
  bool root_first_ = false;
};

}  // namespace velmora::sim
