#include "ground/relief.h"

#include <algorithm>
#include <optional>

namespace velmora::sim {

namespace {

// The nearest tile of the live map, breadth first from `start` in the order up, left, right,
// down, that is standable, dry and accepted by `has_room`. The start itself is never a
// candidate; tiles that fail are searched through, whatever their material.
//
// Only the part of the live map inside the grid is searched: tiles beyond the grid never qualify
// and never lie on a shortest way between two grid tiles, so the same tile is found.
template <typename HasRoom>
std::optional<TilePos> nearest_relief_tile(const ReliefGround& ground, TilePos start,
                                           SearchScratch& scratch, HasRoom has_room) {
  const uint32_t rw = std::min<uint32_t>(ground.map_width, MAP_WIDTH);
  const uint32_t rh = std::min<uint32_t>(ground.map_height, MAP_HEIGHT);
  auto& visited = scratch.visited;
  auto& queue = scratch.queue;
  visited.assign(size_t{rw} * rh, 0);
  queue.clear();
  if (start.x < rw && start.y < rh) visited[size_t{start.y} * rw + start.x] = 1;
  queue.push_back(start);

  constexpr int32_t STEPS[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};  // up, left, right, down
  for (size_t head = 0; head < queue.size(); ++head) {
    const TilePos t = queue[head];
    for (const auto& d : STEPS) {
      const int32_t nx = int32_t{t.x} + d[0], ny = int32_t{t.y} + d[1];
      if (nx < 0 || ny < 0 || nx >= int32_t(rw) || ny >= int32_t(rh)) continue;
      uint8_t& mark = visited[size_t(ny) * rw + size_t(nx)];
      if (mark) continue;
      mark = 1;
      const TilePos n{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)};
      if (is_standable(ground.tiles, n.x, n.y) && !ground.flooded(n.x, n.y) && has_room(n)) {
        return n;
      }
      queue.push_back(n);
    }
  }
  return std::nullopt;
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
        ground, t, scratch.search, [&](TilePos c) { return counts.get(c) < FLOODED_BROOD_LIMIT; });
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
