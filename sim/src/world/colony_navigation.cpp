#include "world/colony_navigation.h"

namespace velmora::sim {

void refresh_navigation_grids(Colony& colony, Tiles tiles, FillQueue& queue) {
  const TilePos nest = colony.nest_entrance;
  const WindowList window = tiles_in_window(nest.x, nest.y, colony.map_width, colony.map_height);
  fill_distance_grid(colony.home_grid, tiles, std::span(window.begin(), window.end()), queue);
  fill_distance_grid_from_rows(colony.surface_grid, tiles, 0, EXPOSED_ROWS, colony.map_width,
                               queue);
}

void rebuild_colony_navigation(std::span<Colony> colonies, Tiles tiles) {
  FillQueue queue;
  for (Colony& c : colonies) refresh_navigation_grids(c, tiles, queue);
}

}  // namespace velmora::sim
