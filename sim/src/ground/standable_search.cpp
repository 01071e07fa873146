/*
 * Runs nearest_tile with a test that reads the distance grid before the terrain.
 */
#include "ground/standable_search.h"

#include "ground/nav.h"

namespace velmora::sim {

std::optional<TilePos> nearest_reachable_standable(Tiles tiles, std::span<const uint16_t> grid,
                                                   TilePos start, SearchScratch& scratch) {
  // Without this, a start at x = MAP_WIDTH would step left onto the map and search on.
  if (!in_grid(start.x, start.y)) return std::nullopt;
  return nearest_tile(
      start, MAP_WIDTH, MAP_HEIGHT, UP_DOWN_LEFT_RIGHT,
      [&](TilePos n) {
        const size_t i = tile_index(n.x, n.y);
        // Cells past the end of a short grid count as unreached, so an empty one finds nothing.
        const bool reached = i < grid.size() && grid[i] != DistanceGrid::UNREACHED;
        return reached && is_standable(tiles, n.x, n.y);
      },
      scratch);
}

std::optional<TilePos> nearest_reachable_standable(Tiles tiles, std::span<const uint16_t> grid,
                                                   TilePos start) {
  // A fresh scratch allocates and zeroes a mark per grid cell on each call.
  SearchScratch scratch;
  return nearest_reachable_standable(tiles, grid, start, scratch);
}

}  // namespace velmora::sim
