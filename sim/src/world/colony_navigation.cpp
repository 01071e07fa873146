/*
 * Fills a colony's two navigation grids, one outward from the window around its nest entrance and
 * one from the exposed surface rows. Over raw tiles both are refilled from scratch. Over a ground
 * mask the two refreshes are separate, and the home grid goes through a kept fill that is repaired
 * where possible, then copied into the colony. Callers lend the queue and scratch.
 */
#include "world/colony_navigation.h"

#include <algorithm>

namespace velmora::sim {

namespace {

void refill_both_grids(Colony& colony, Tiles tiles, FillQueue& queue) {
  const TilePos nest = colony.nest_entrance;
  const WindowList window = tiles_in_window(nest.x, nest.y, colony.map_width, colony.map_height);
  fill_distance_grid(colony.home_grid, tiles, std::span(window.begin(), window.end()), queue);
  fill_distance_grid_from_rows(colony.surface_grid, tiles, 0, EXPOSED_ROWS, colony.map_width,
                               queue);
}

}  // namespace

void refresh_navigation_grids(Colony& colony, Tiles tiles, FillQueue& queue) {
  refill_both_grids(colony, tiles, queue);
}

void refresh_home_grid(Colony& colony, const GroundMask& ground, KeptFill& kept,
                       FillRepairScratch& scratch, FillQueue& queue) {
  const TilePos nest = colony.nest_entrance;
  const WindowList window = tiles_in_window(nest.x, nest.y, colony.map_width, colony.map_height);
  // The window walks a rectangle row by row; its tiles past the grid seed nothing.
  SeedRect rect;
  // An empty window has no first or last tile to read, so the rectangle then keeps its default.
  // The far edges are exclusive: a window over columns 16 to 24 gives 16 and 25.
  if (!window.empty()) {
    const TilePos first = window[0], last = window[window.size() - 1];
    rect = SeedRect{first.x, first.y, std::min<uint32_t>(last.x + 1u, MAP_WIDTH),
                    std::min<uint32_t>(last.y + 1u, MAP_HEIGHT)};
  }
  refresh_kept_fill(kept, ground, std::span(window.begin(), window.end()), rect, scratch, queue);
  // Copied rather than swapped out, since the kept fill needs its own values for the next repair.
  colony.home_grid.values = kept.grid.values;
}

void refresh_surface_grid(Colony& colony, const GroundMask& ground, FillQueue& queue) {
  fill_distance_grid_from_rows(colony.surface_grid, ground, 0, EXPOSED_ROWS, colony.map_width,
                               queue);
}

void rebuild_colony_navigation(std::span<Colony> colonies, Tiles tiles) {
  FillQueue queue;
  for (Colony& c : colonies) refresh_navigation_grids(c, tiles, queue);
}

}  // namespace velmora::sim
