#include "ground/relief.h"

#include <algorithm>
#include <optional>

namespace velmora::sim {

void rescue_flooded_brood(const ReliefGround& ground, BroodStore& brood, ReliefScratch& scratch) {
  const size_t n = brood.size();
  // Most ticks no brood lies in water; then there is nothing to count.
  bool any = false;
  for (size_t i = 0; i < n && !any; ++i) any = ground.flooded(brood.tile[i].x, brood.tile[i].y);
  if (!any) return;

  TileTable& counts = scratch.counts;
  for (size_t i = 0; i < n; ++i) counts.at(brood.tile[i]) += 1;
  // Counts fall only on flooded tiles, which never take an item, so a tile once turned away
  // stays turned away and each search goes on from where the last one from its tile stopped.
  SearchCursors& cursors = scratch.cursors;
  cursors.begin(ground.map_width, ground.map_height);
  for (size_t i = 0; i < n; ++i) {
    const TilePos t = brood.tile[i];
    if (!ground.flooded(t.x, t.y)) continue;
    uint32_t& own = counts.at(t);
    own = sat_sub(own, 1u);
    const auto target = nearest_tile_with_room(
        ground, t, cursors, [&](TilePos c) { return counts.get(c) < BROOD_PER_TILE; });
    if (target) {
      brood.tile[i] = *target;
      counts.at(*target) += 1;
    } else {
      counts.at(t) += 1;
    }
  }
  cursors.end();
  counts.clear();
}

void relieve_crowded_ants(const ReliefGround& ground, AntStore& ants, ReliefScratch& scratch) {
  move_surplus(ground, SurplusRule{ANTS_PER_TILE, SurplusKeeps::FirstMet}, scratch,
               [&](auto&& visit) {
                 visit(PositionCrowd{ants.position, ants.previous_position});
               });
}

}  // namespace velmora::sim
