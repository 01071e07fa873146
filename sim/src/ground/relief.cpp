#include "ground/relief.h"

#include <algorithm>
#include <optional>

namespace velmora::sim {

namespace {

// The nearest tile of the live map, breadth first from `start` in the order up, left, right,
// down, that is standable, dry and accepted by `has_room`.
template <typename HasRoom>
std::optional<TilePos> nearest_relief_tile(const ReliefGround& ground, TilePos start,
                                           SearchScratch& scratch, HasRoom has_room) {
  return nearest_tile(
      start, ground.map_width, ground.map_height, UP_LEFT_RIGHT_DOWN,
      [&](TilePos n) {
        return is_standable(ground.tiles, n.x, n.y) && !ground.flooded(n.x, n.y) && has_room(n);
      },
      scratch);
}

}  // namespace

void rescue_flooded_brood(const ReliefGround& ground, BroodStore& brood, ReliefScratch& scratch) {
  const size_t n = brood.size();
  // Most ticks no brood lies in water; then there is nothing to count.
  bool any = false;
  for (size_t i = 0; i < n && !any; ++i) any = ground.flooded(brood.tile[i].x, brood.tile[i].y);
  if (!any) return;

  TileTable& counts = scratch.counts;
  for (size_t i = 0; i < n; ++i) counts.at(brood.tile[i]) += 1;
  for (size_t i = 0; i < n; ++i) {
    const TilePos t = brood.tile[i];
    if (!ground.flooded(t.x, t.y)) continue;
    uint32_t& own = counts.at(t);
    own = sat_sub(own, 1u);
    const auto target = nearest_relief_tile(
        ground, t, scratch.search, [&](TilePos c) { return counts.get(c) < BROOD_PER_TILE; });
    if (target) {
      brood.tile[i] = *target;
      counts.at(*target) += 1;
    } else {
      counts.at(t) += 1;
    }
  }
  counts.clear();
}

void relieve_crowded_ants(const ReliefGround& ground, AntStore& ants, ReliefScratch& scratch) {
  // Counted in bytes per tile, so that a crowd of ants is counted with few cache lines touched;
  // every count is left on a tile where a counted ant stands, so walking the ants again clears
  // them. Tiles off the grid, which no valid world has, go to the table.
  std::vector<uint8_t>& on_tile = scratch.ants_per_tile;
  if (on_tile.size() != GRID_CELLS) on_tile.assign(GRID_CELLS, 0);
  TileTable& off_grid = scratch.counts;
  auto count_at = [&](TilePos t) -> uint32_t {
    return in_grid(t.x, t.y) ? on_tile[tile_index(t.x, t.y)] : off_grid.get(t);
  };
  auto add_at = [&](TilePos t) {
    if (in_grid(t.x, t.y)) {
      ++on_tile[tile_index(t.x, t.y)];
    } else {
      off_grid.at(t) += 1;
    }
  };
  const size_t n = std::min(ants.position.size(), ants.previous_position.size());
  for (size_t i = 0; i < n; ++i) {
    const TilePos t = tile_of(ants.position[i]);
    if (count_at(t) < ANTS_PER_TILE) {
      add_at(t);
      continue;
    }
    const auto target = nearest_relief_tile(ground, t, scratch.search,
                                            [&](TilePos c) { return count_at(c) < ANTS_PER_TILE; });
    if (!target) continue;
    ants.position[i] = tile_centre(target->x, target->y);
    ants.previous_position[i] = ants.position[i];
    add_at(*target);
  }
  for (size_t i = 0; i < n; ++i) {
    const TilePos t = tile_of(ants.position[i]);
    if (in_grid(t.x, t.y)) on_tile[tile_index(t.x, t.y)] = 0;
  }
  off_grid.clear();
}

}  // namespace velmora::sim
