#include "ants/movement.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "world/pheromone.h"

namespace velmora::sim {

namespace {

// A path search examines at most this many tiles.
constexpr uint32_t BFS_MAX_POPS = 320;
// Close to the nest, strong scent pulls a nurse home.
constexpr int32_t NEAR_NEST = 7;
constexpr float NEST_PULL = 0.4f;

// The search itself, for a start on the grid.
std::optional<TilePos> search_next_step(const GroundMask& ground, TilePos start, TilePos target,
                                        VisitMarks& visited) {
  visited.begin();
  // The queue lives on the stack: it never holds more than the tiles the search examines. Each
  // entry keeps its tile and the step out of the start that leads to it.
  uint32_t queue[BFS_MAX_POPS];  // x | y << 16
  uint8_t first[BFS_MAX_POPS];   // a step direction of the mask
  size_t size = 0;
  int32_t best = tile_distance(start, target);
  int best_first = -1;
  // A tile is weighed as it is queued: the queue order is the order of examination, so the
  // earliest of equally close tiles still wins, and the search is over once the queue holds
  // every tile it may examine or a tile on the target.
  auto reach = [&](uint32_t x, uint32_t y, size_t i, uint8_t via) {
    if (!visited.insert_at(i)) return false;
    queue[size] = x | y << 16;
    first[size] = via;
    ++size;
    const int32_t dx = static_cast<int32_t>(x) - int32_t{target.x};
    const int32_t dy = static_cast<int32_t>(y) - int32_t{target.y};
    const int32_t d = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (d < best) {
      best = d;
      best_first = via;
    }
    return d == 0 || size == BFS_MAX_POPS;
  };
  const size_t s = tile_index(start.x, start.y);
  visited.insert_at(s);
  bool over = false;
  for (uint32_t bits = ground.steps(s); bits != 0 && !over; bits &= bits - 1) {
    const int k = std::countr_zero(bits);
    over = reach(static_cast<uint32_t>(int32_t{start.x} + GroundMask::STEP_DX[k]),
                 static_cast<uint32_t>(int32_t{start.y} + GroundMask::STEP_DY[k]),
                 static_cast<size_t>(static_cast<ptrdiff_t>(s) + GroundMask::STEP_INDEX[k]),
                 static_cast<uint8_t>(k));
  }
  for (size_t head = 0; head < size && !over; ++head) {
    const uint32_t x = queue[head] & 0xFFFFu, y = queue[head] >> 16;
    const size_t t = tile_index(x, y);
    for (uint32_t bits = ground.steps(t); bits != 0 && !over; bits &= bits - 1) {
      const int k = std::countr_zero(bits);
      over = reach(static_cast<uint32_t>(static_cast<int32_t>(x) + GroundMask::STEP_DX[k]),
                   static_cast<uint32_t>(static_cast<int32_t>(y) + GroundMask::STEP_DY[k]),
                   static_cast<size_t>(static_cast<ptrdiff_t>(t) + GroundMask::STEP_INDEX[k]),
                   first[head]);
    }
  }
  if (best_first < 0) return std::nullopt;
  return TilePos{static_cast<uint16_t>(int32_t{start.x} + GroundMask::STEP_DX[best_first]),
                 static_cast<uint16_t>(int32_t{start.y} + GroundMask::STEP_DY[best_first])};
}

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
  if (!in_grid(start.x, start.y)) return std::nullopt;
  std::optional<TilePos> kept;
  if (scratch.paths.find(ground.generation(), start, target, kept)) return kept;
  const auto step = search_next_step(ground, start, target, scratch.visited);
  scratch.paths.put(ground.generation(), start, target, step);
  return step;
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
