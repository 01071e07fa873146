#include "ground/standable_search.h"

#include "ground/nav.h"

namespace velmora::sim {

std::optional<TilePos> nearest_reachable_standable(Tiles tiles, std::span<const uint16_t> grid,
                                                   TilePos start, SearchScratch& scratch) {
  if (!in_grid(start.x, start.y)) return std::nullopt;
  auto& visited = scratch.visited;
  auto& queue = scratch.queue;
  visited.assign(GRID_CELLS, 0);
  queue.clear();
  visited[tile_index(start.x, start.y)] = 1;
  queue.push_back(start);

  constexpr int32_t STEPS[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};  // up, down, left, right
  for (size_t head = 0; head < queue.size(); ++head) {
    const TilePos t = queue[head];
    for (const auto& d : STEPS) {
      const int32_t nx = int32_t{t.x} + d[0], ny = int32_t{t.y} + d[1];
      if (!in_grid(nx, ny)) continue;
      const size_t i = tile_index(uint32_t(nx), uint32_t(ny));
      if (visited[i]) continue;
      visited[i] = 1;
      const TilePos n{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)};
      const bool reached = i < grid.size() && grid[i] != DistanceGrid::UNREACHED;
      if (reached && is_standable(tiles, n.x, n.y)) return n;
      queue.push_back(n);
    }
  }
  return std::nullopt;
}

std::optional<TilePos> nearest_reachable_standable(Tiles tiles, std::span<const uint16_t> grid,
                                                   TilePos start) {
  SearchScratch scratch;
  return nearest_reachable_standable(tiles, grid, start, scratch);
}

}  // namespace velmora::sim
