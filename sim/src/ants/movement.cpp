#include "ants/movement.h"

#include <algorithm>
#include <cstdlib>

#include "world/pheromone.h"

namespace velmora::sim {

namespace {

// A path search examines at most this many tiles.
constexpr uint32_t BFS_MAX_POPS = 320;
// Close to the nest, strong scent pulls a nurse home.
constexpr int32_t NEAR_NEST = 7;
constexpr float NEST_PULL = 0.4f;

}  // namespace

void move_ant_to(AntStore& ants, size_t row, TilePos to) {
  const TilePos from = ant_tile(ants, row);
  ants.position[row] = tile_centre(to.x, to.y);
  // Neighbour steps fit a byte; the truncation is the heading's defined form.
  ants.heading[row] = Heading{static_cast<int8_t>(int32_t{to.x} - int32_t{from.x}),
                              static_cast<int8_t>(int32_t{to.y} - int32_t{from.y})};
}

std::optional<TilePos> bfs_next_step(const GroundMask& ground, TilePos start, TilePos target,
                                     AntSearchScratch& scratch) {
  int32_t best = tile_distance(start, target);
  std::optional<TilePos> result;
  scratch.begin();
  VisitMarks& visited = scratch.visited;
  auto& queue = scratch.queue;
  visited.insert(start.x, start.y);
  for (const TilePos& n : ground.walkable_neighbours(start.x, start.y)) {
    if (visited.insert(n.x, n.y)) queue.push_back(PathNode{n, n, 1});
  }
  // Each queued tile is popped in turn, at most BFS_MAX_POPS of them. A tile queued past the last
  // pop is never examined, so the search expands only while the queue is shorter than that, and
  // then goes on weighing the tiles already queued.
  size_t head = 0;
  for (; head < queue.size() && queue.size() < BFS_MAX_POPS; ++head) {
    const PathNode node = queue[head];
    const int32_t d = tile_distance(node.tile, target);
    if (d < best) {
      result = node.first;
      best = d;
      if (d == 0) return result;
    }
    ground.for_each_step(node.tile.x, node.tile.y, [&](TilePos n, size_t i) {
      if (visited.insert_at(i)) queue.push_back(PathNode{n, node.first, node.depth + 1});
    });
  }
  const size_t end = std::min<size_t>(queue.size(), BFS_MAX_POPS);
  for (; head < end; ++head) {
    const int32_t d = tile_distance(queue[head].tile, target);
    if (d < best) {
      result = queue[head].first;
      best = d;
      if (d == 0) break;
    }
  }
  return result;
}

bool step_toward_target(const GroundMask& ground, AntStore& ants, size_t row, TilePos target,
                        AntSearchScratch& scratch) {
  const auto step = bfs_next_step(ground, ant_tile(ants, row), target, scratch);
  if (!step) return false;
  move_ant_to(ants, row, *step);
  return true;
}

bool step_via_distance_grid(const GroundMask& ground, AntStore& ants, const DistanceGrid& grid,
                            size_t row) {
  const TilePos t = ant_tile(ants, row);
  const auto step = DistanceGrid::downhill_step(grid, ground, t.x, t.y);
  if (!step) return false;
  move_ant_to(ants, row, *step);
  return true;
}

void move_to_neighbour(const GroundMask& ground, AntStore& ants, uint16_t column, size_t row) {
  const TilePos t = ant_tile(ants, row);
  const NeighbourList list = ground.walkable_neighbours(t.x, t.y);
  if (list.empty()) return;
  const TilePos* best = &list[0];
  auto off_column = [&](const TilePos& n) { return std::abs(int32_t{n.x} - int32_t{column}); };
  for (const TilePos& n : list) {
    if (n.y < best->y || (n.y == best->y && off_column(n) < off_column(*best))) best = &n;
  }
  move_ant_to(ants, row, *best);
}

void move_to_best_neighbour(const GroundMask& ground, AntStore& ants, size_t row, TilePos target) {
  const TilePos t = ant_tile(ants, row);
  const NeighbourList list = ground.walkable_neighbours(t.x, t.y);
  if (list.empty()) return;
  const Heading h = ants.heading[row];
  const int32_t back_x = int32_t{t.x} - h.dx, back_y = int32_t{t.y} - h.dy;
  auto is_back = [&](const TilePos& n) { return n.x == back_x && n.y == back_y; };
  const TilePos* best = nullptr;
  for (const TilePos& n : list) {
    if (is_back(n)) continue;
    if (best == nullptr || tile_distance(n, target) < tile_distance(*best, target)) best = &n;
  }
  // Doubling back only when there is no other way on.
  move_ant_to(ants, row, best != nullptr ? *best : list[0]);
}

void random_neighbour(AntStore& ants, size_t row, ColonyRng& rng, const NeighbourList& list,
                      TilePos tile, float turn_probability) {
  const double r = rng.next_unit_f64();
  size_t pick = 0;
  if (static_cast<double>(turn_probability) > r) {
    pick = static_cast<size_t>(rng.next_index_u64(list.size()));
  } else {
    const Heading h = ants.heading[row];
    int32_t best = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const int32_t along = (int32_t{list[i].x} - int32_t{tile.x}) * h.dx +
                            (int32_t{list[i].y} - int32_t{tile.y}) * h.dy;
      if (i == 0 || along > best) {
        best = along;
        pick = i;
      }
    }
  }
  move_ant_to(ants, row, list[pick]);
}

void wander_step(const GroundMask& ground, AntStore& ants, size_t row, ColonyRng& rng) {
  const TilePos t = ant_tile(ants, row);
  const NeighbourList list = ground.walkable_neighbours(t.x, t.y);
  if (list.empty()) return;
  const float q = (ants.boldness[row] * 0.5f + 1.0f) * WANDER_TURN;
  random_neighbour(ants, row, rng, list, t, q);
}

void wander_near_nest(const GroundMask& ground, AntStore& ants, size_t row, ColonyRng& rng,
                      const PheromoneLayer& layer, TilePos nest, AntSearchScratch& scratch) {
  const TilePos t = ant_tile(ants, row);
  if (tile_distance(t, nest) < NEAR_NEST && sample_pheromone(layer, t.x, t.y) >= NEST_PULL) {
    step_toward_target(ground, ants, row, nest, scratch);
    return;
  }
  wander_step(ground, ants, row, rng);
}

}  // namespace velmora::sim
