#include "ground/nav.h"

#include <algorithm>
#include <cassert>

#include "site/clock.h"

namespace velmora::sim {
namespace {

constexpr uint16_t UNREACHED = DistanceGrid::UNREACHED;

// Seeds a fill: a seed takes 0 when it is standable and not yet taken.
void seed(std::span<uint16_t> grid, Tiles tiles, uint32_t x, uint32_t y, FillQueue& queue) {
  if (!in_grid(x, y)) return;
  const size_t i = tile_index(x, y);
  if (i >= grid.size() || grid[i] != UNREACHED || !is_standable(tiles, x, y)) return;
  grid[i] = 0;
  queue.push_back(static_cast<uint32_t>(i));
}

// The breadth-first propagation from the queued seeds. A neighbour n of the popped tile t is
// reached when t is one of walkable_neighbours(n): the field counts the steps an ant at n takes
// towards a seed. That test is written out here rather than by building n's neighbour list:
// every neighbour of t asks whether t is clinging-standable, so t answers once, and only the
// corner rule of a diagonal step depends on n.
void propagate(std::span<uint16_t> grid, Tiles tiles, FillQueue& queue) {
  // up, right, down, left, up-right, down-right, down-left, up-left
  constexpr int DIRS[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t t = queue[head];
    const int64_t tx = t % MAP_WIDTH, ty = t / MAP_WIDTH;
    const uint16_t d = grid[t];
    // A tile this far out would pass on the unreached value, which could be reached again and
    // again; nothing beyond it can hold a count.
    if (d >= UNREACHED - 1) continue;
    if (!is_clinging_standable(tiles, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty))) {
      continue;  // no step ends on a tile nothing can cling to
    }
    const bool t_dug = is_tunnel_or_chamber(tiles[t]);
    const uint16_t next = static_cast<uint16_t>(d + 1);
    for (const auto& dir : DIRS) {
      const int64_t nx = tx + dir[0], ny = ty + dir[1];
      if (!in_grid(nx, ny)) continue;
      const size_t n = tile_index(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
      if (n >= grid.size() || n >= tiles.size() || grid[n] != UNREACHED) continue;
      const TileMaterial m = tiles[n];
      if (!is_open(m)) continue;
      if (dir[0] != 0 && dir[1] != 0) {
        // The step from n squeezes past the two tiles beside both n and t.
        const bool side_x = solid_at(tiles, tx, ny);
        const bool side_y = solid_at(tiles, nx, ty);
        const bool dug = t_dug || is_tunnel_or_chamber(m);
        if (!diagonal_step_allowed(dug, side_x, side_y)) continue;
      }
      grid[n] = next;
      queue.push_back(static_cast<uint32_t>(n));
    }
  }
  queue.clear();
}

void reset(std::span<uint16_t> grid, FillQueue& queue) {
  std::fill(grid.begin(), grid.end(), UNREACHED);
  queue.clear();
}

}  // namespace

void fill_distance_grid_from_slice(std::span<uint16_t> grid, Tiles tiles,
                                   std::span<const TilePos> seeds, FillQueue& queue) {
  assert(grid.size() == GRID_CELLS);
  reset(grid, queue);
  for (const TilePos& s : seeds) seed(grid, tiles, s.x, s.y, queue);
  propagate(grid, tiles, queue);
}

void fill_distance_grid(DistanceGrid& grid, Tiles tiles, std::span<const TilePos> seeds,
                        FillQueue& queue) {
  grid.values.resize(GRID_CELLS);
  fill_distance_grid_from_slice(grid.values, tiles, seeds, queue);
}

void fill_distance_grid(DistanceGrid& grid, Tiles tiles, std::span<const TilePos> seeds) {
  FillQueue queue;
  fill_distance_grid(grid, tiles, seeds, queue);
}

void fill_distance_grid_from_rows(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1,
                                  uint32_t x_end, FillQueue& queue) {
  grid.values.resize(GRID_CELLS);
  reset(grid.values, queue);
  for (uint32_t y = y0; y < y1 && y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < x_end && x < MAP_WIDTH; ++x) seed(grid.values, tiles, x, y, queue);
  }
  propagate(grid.values, tiles, queue);
}

void fill_distance_grid_filtered(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1,
                                 FillQueue& queue) {
  fill_distance_grid_from_rows(grid, tiles, y0, y1, MAP_WIDTH, queue);
}

void fill_distance_grid_filtered(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1) {
  FillQueue queue;
  fill_distance_grid_filtered(grid, tiles, y0, y1, queue);
}

std::optional<TilePos> DistanceGrid::downhill_step(const DistanceGrid& grid, Tiles tiles,
                                                   uint32_t x, uint32_t y) {
  if (!in_grid(x, y)) return std::nullopt;
  const size_t i = tile_index(x, y);
  if (i >= grid.values.size() || grid.values[i] == UNREACHED) return std::nullopt;
  uint16_t best = grid.values[i];
  std::optional<TilePos> step;
  for (const TilePos& n : walkable_neighbours(tiles, x, y)) {
    const size_t ni = tile_index(n.x, n.y);
    if (ni < grid.values.size() && grid.values[ni] < best) {
      best = grid.values[ni];
      step = n;
    }
  }
  return step;
}

float dig_demand(Tiles tiles, uint16_t map_width, uint16_t map_height, size_t ant_count,
                 uint64_t clock_tick) {
  if (ant_count == 0) return 0.0f;
  uint32_t open = 0;
  if (map_height >= 25 && map_width > 0) {
    const uint32_t w = std::min<uint32_t>(map_width, MAP_WIDTH);
    const uint32_t h = std::min<uint32_t>(map_height, MAP_HEIGHT);
    for (uint32_t y = UNDERGROUND_FIRST_ROW; y < h; ++y) {
      const size_t row = tile_index(0, y);
      for (uint32_t x = 0; x < w && row + x < tiles.size(); ++x) open += is_open(tiles[row + x]);
    }
  }
  const float n = static_cast<float>(ant_count);
  const float capacity = n * 4.0f;
  const float shortfall = std::clamp((capacity - static_cast<float>(open)) / capacity, 0.0f, 1.0f);
  // Twelve tiles per elapsed day, fractional days included: an older colony wants more room.
  const float allowance =
      std::min(static_cast<float>(clock_tick) / static_cast<float>(STEPS_PER_DAY) * 12.0f, 400.0f);
  if (static_cast<float>(open) < n * 16.0f + allowance) return std::max(shortfall, 0.75f);
  return shortfall;
}

}  // namespace velmora::sim
