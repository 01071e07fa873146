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
  TileTable& counts = scratch.counts;
  const size_t n = std::min(ants.position.size(), ants.previous_position.size());
  for (size_t i = 0; i < n; ++i) {
    const TilePos t = tile_of(ants.position[i]);
    uint32_t& here = counts.at(t);
    if (here < ANTS_PER_TILE) {
      here += 1;
      continue;
    }
    const auto target = nearest_relief_tile(
        ground, t, scratch.search, [&](TilePos c) { return counts.get(c) < ANTS_PER_TILE; });
    if (!target) continue;
    ants.position[i] = tile_centre(target->x, target->y);
    ants.previous_position[i] = ants.position[i];
    counts.at(*target) += 1;
  }
  counts.clear();
}

}  // namespace velmora::sim
