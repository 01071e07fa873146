#include "ants/movement.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "world/pheromone.h"

namespace velmora::sim {

namespace {

// A path search examines at most this many tiles.
constexpr uint32_t BFS_MAX_POPS = 320;
// Close to the nest, strong scent pulls a nurse home.
constexpr int32_t NEAR_NEST = 7;
constexpr float NEST_PULL = 0.4f;

// The search itself, for a start on the grid. `area` receives the rectangle of the tiles whose
// steps it read: the start and every tile it expanded.
//
// The queue order is the order of examination: the search is over once the queue holds every
// tile it may examine or a tile on the target, and the earliest queued of the tiles closest to
// the target gives the answer. So the walk only queues, and the queued tiles are weighed after.
std::optional<TilePos> search_next_step(const GroundMask& ground, TilePos start, TilePos target,
                                        VisitMarks& visited, SearchArea& area) {
  visited.begin();
  // The queue lives on the stack: it never holds more than the tiles the search examines. Each
  // entry keeps its tile's cell and coordinates and the step out of the start that leads to it.
  uint32_t cell[BFS_MAX_POPS];
  int32_t qx[BFS_MAX_POPS];
  int32_t qy[BFS_MAX_POPS];
  uint8_t first[BFS_MAX_POPS];  // a step direction of the mask
  size_t size = 0;
  // A target off the grid is never queued.
  const size_t target_cell =
      in_grid(target.x, target.y) ? tile_index(target.x, target.y) : SIZE_MAX;
  // Queues the unvisited tiles one step from queue entry `from` (the start when it is size);
  // true once the search is over.
  auto expand = [&](size_t t, int32_t x, int32_t y, size_t from) {
    for (uint32_t bits = ground.steps(t); bits != 0; bits &= bits - 1) {
      const int k = std::countr_zero(bits);
      const auto n = static_cast<size_t>(static_cast<ptrdiff_t>(t) + GroundMask::STEP_INDEX[k]);
      if (!visited.insert_at(n)) continue;
      cell[size] = static_cast<uint32_t>(n);
      qx[size] = x + GroundMask::STEP_DX[k];
      qy[size] = y + GroundMask::STEP_DY[k];
      first[size] = from == BFS_MAX_POPS ? static_cast<uint8_t>(k) : first[from];
      ++size;
      if (n == target_cell || size == BFS_MAX_POPS) return true;
    }
    return false;
  };
  const size_t s = tile_index(start.x, start.y);
  visited.insert_at(s);
  bool over = expand(s, start.x, start.y, BFS_MAX_POPS);
  size_t expanded = 0;
  for (; expanded < size && !over; ++expanded) {
    over = expand(cell[expanded], qx[expanded], qy[expanded], expanded);
  }

  area = SearchArea::at(start);
  for (size_t i = 0; i < expanded; ++i) {
    area.add(static_cast<uint16_t>(qx[i]), static_cast<uint16_t>(qy[i]));
  }
  // Only a tile closer than the start is worth a step.
  int32_t best = tile_distance(start, target);
  int32_t distance[BFS_MAX_POPS];
  for (size_t i = 0; i < size; ++i) {
    const int32_t dx = qx[i] - int32_t{target.x}, dy = qy[i] - int32_t{target.y};
    distance[i] = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    best = std::min(best, distance[i]);
  }
  if (best == tile_distance(start, target)) return std::nullopt;
  size_t pick = 0;
  while (distance[pick] != best) ++pick;
  const int k = first[pick];
  return TilePos{static_cast<uint16_t>(int32_t{start.x} + GroundMask::STEP_DX[k]),
                 static_cast<uint16_t>(int32_t{start.y} + GroundMask::STEP_DY[k])};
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
  if (scratch.paths.find(ground, start, target, kept)) return kept;
  SearchArea area;
  const auto step = search_next_step(ground, start, target, scratch.visited, area);
  scratch.paths.put(ground, start, target, step, area);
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
