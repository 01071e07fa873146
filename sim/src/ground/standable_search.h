#pragma once
// The one breadth-first search for the nearest tile that a caller accepts, and the searches built
// on it: somewhere to put an ant whose tile is about to fill, a dry tile for flooded brood, room
// for crowded brood or ants. Each caller states its own step order, because the order decides
// which of several equally near tiles wins.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/tiles.h"
#include "ground/search_scratch.h"

namespace velmora::sim {

// The four orthogonal steps, in the order the search tries them from each tile.
using StepOrder = std::array<std::array<int32_t, 2>, 4>;
inline constexpr StepOrder UP_LEFT_RIGHT_DOWN = {{{0, -1}, {-1, 0}, {1, 0}, {0, 1}}};
inline constexpr StepOrder UP_DOWN_LEFT_RIGHT = {{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};

// The first tile of the rectangle 0..w-1 by 0..h-1 that `accept` takes, breadth first from
// `start` in the given step order. The start itself is never a candidate; tiles that fail are
// searched through, whatever their material.
//
// Only the part of the rectangle inside the grid is searched: tiles beyond the grid are never
// standable and never lie on a shortest way between two grid tiles, so the same tile is found.
template <typename Accept>
std::optional<TilePos> nearest_tile(TilePos start, uint32_t w, uint32_t h, const StepOrder& steps,
                                    Accept accept, SearchScratch& scratch) {
  const uint32_t rw = std::min(w, MAP_WIDTH);
  const uint32_t rh = std::min(h, MAP_HEIGHT);
  VisitMarks& visited = scratch.visited;
  auto& queue = scratch.queue;
  // Many searches run in a tick and most end after a few tiles, so the marks are not cleared
  // over the whole rectangle for each one.
  visited.begin();
  queue.clear();
  if (start.x < rw && start.y < rh) visited.insert(start.x, start.y);
  queue.push_back(start);

  for (size_t head = 0; head < queue.size(); ++head) {
    const TilePos t = queue[head];
    for (const auto& d : steps) {
      const int32_t nx = int32_t{t.x} + d[0], ny = int32_t{t.y} + d[1];
      if (nx < 0 || ny < 0 || nx >= int32_t(rw) || ny >= int32_t(rh)) continue;
      if (!visited.insert(uint32_t(nx), uint32_t(ny))) continue;
      const TilePos n{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)};
      if (accept(n)) return n;
      queue.push_back(n);
    }
  }
  return std::nullopt;
}

// The nearest tile, over the whole grid in the order up, down, left, right, that is standable
// and has a value other than UNREACHED in `grid`. The start is never returned. A start off the
// grid, which callers never pass, finds nothing.
std::optional<TilePos> nearest_reachable_standable(Tiles tiles, std::span<const uint16_t> grid,
                                                   TilePos start, SearchScratch& scratch);
std::optional<TilePos> nearest_reachable_standable(Tiles tiles, std::span<const uint16_t> grid,
                                                   TilePos start);

}  // namespace velmora::sim
