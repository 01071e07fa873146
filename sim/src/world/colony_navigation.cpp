#include "world/colony_navigation.h"

namespace velmora::sim {

namespace {

template <typename Ground>
void refill_home(Colony& colony, const Ground& ground, FillQueue& queue) {
  const TilePos nest = colony.nest_entrance;
  const WindowList window = tiles_in_window(nest.x, nest.y, colony.map_width, colony.map_height);
  fill_distance_grid(colony.home_grid, ground, std::span(window.begin(), window.end()), queue);
}

template <typename Ground>
void refill(Colony& colony, const Ground& ground, FillQueue& queue) {
  refill_home(colony, ground, queue);
  fill_distance_grid_from_rows(colony.surface_grid, ground, 0, EXPOSED_ROWS, colony.map_width,
                               queue);
}

}  // namespace

void refresh_navigation_grids(Colony& colony, Tiles tiles, FillQueue& queue) {
  refill(colony, tiles, queue);
}

void refresh_navigation_grids(Colony& colony, const GroundMask& ground, FillQueue& queue) {
  refill(colony, ground, queue);
}

void refresh_home_grid(Colony& colony, const GroundMask& ground, FillQueue& queue) {
  refill_home(colony, ground, queue);
}

void rebuild_colony_navigation(std::span<Colony> colonies, Tiles tiles) {
  FillQueue queue;
  for (Colony& c : colonies) refresh_navigation_grids(c, tiles, queue);
}

}  // namespace velmora::sim
