#include "ground/nav.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <functional>

#include "site/clock.h"

namespace velmora::sim {
namespace {

constexpr uint16_t UNREACHED = DistanceGrid::UNREACHED;

// The stepping rules as the tiles give them.
struct TileRules {
  Tiles tiles;
  bool standable(uint32_t x, uint32_t y) const { return is_standable(tiles, x, y); }
  bool clinging(uint32_t tx, uint32_t ty) const { return is_clinging_standable(tiles, tx, ty); }
  // Whether an ant on the open-or-not tile n at (nx, ny) may step onto the clinging-standable
  // tile t at (tx, ty), one step away in direction `dir` from t. Written out rather than by
  // building n's neighbour list: only the corner rule of a diagonal step depends on n.
  bool reaches(size_t n, int64_t nx, int64_t ny, size_t t, int64_t tx, int64_t ty, int) const {
    if (n >= tiles.size()) return false;
    const TileMaterial m = tiles[n];
    if (!is_open(m)) return false;
    if (nx == tx || ny == ty) return true;
    // The step from n squeezes past the two tiles beside both n and t.
    const bool side_x = solid_at(tiles, tx, ny);
    const bool side_y = solid_at(tiles, nx, ty);
    const bool dug = is_tunnel_or_chamber(tiles[t]) || is_tunnel_or_chamber(m);
    return diagonal_step_allowed(dug, side_x, side_y);
  }
};

// The same rules read from the mask.
struct MaskRules {
  const GroundMask& mask;
  // For each direction of the fill, the step back from the reached tile: its mask bit.
  static constexpr uint8_t BACK_STEP[8] = {1u << 0, 1u << 2, 1u << 1, 1u << 3,
                                           1u << 5, 1u << 7, 1u << 6, 1u << 4};
  bool standable(uint32_t x, uint32_t y) const { return mask.is_standable(x, y); }
  bool clinging(uint32_t tx, uint32_t ty) const { return mask.is_clinging_standable(tx, ty); }
  bool reaches(size_t n, int64_t, int64_t, size_t, int64_t, int64_t, int dir) const {
    return (mask.flags(n) & GroundMask::OPEN) != 0 && (mask.steps(n) & BACK_STEP[dir]) != 0;
  }
};

// up, right, down, left, up-right, down-right, down-left, up-left
constexpr int FILL_DIRS[8][2] = {{0, -1}, {1, 0}, {0, 1},  {-1, 0},
                                 {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

// Seeds a fill: a seed takes 0 when it is standable and not yet taken.
template <typename Rules>
void seed(std::span<uint16_t> grid, const Rules& rules, uint32_t x, uint32_t y, FillQueue& queue) {
  if (!in_grid(x, y)) return;
  const size_t i = tile_index(x, y);
  if (i >= grid.size() || grid[i] != UNREACHED || !rules.standable(x, y)) return;
  grid[i] = 0;
  queue.push_back(static_cast<uint32_t>(i));
}

// The breadth-first propagation from the queued seeds. A neighbour n of the popped tile t is
// reached when t is one of walkable_neighbours(n): the field counts the steps an ant at n takes
// towards a seed. Every neighbour of t asks whether t is clinging-standable, so t answers once.
template <typename Rules>
void propagate(std::span<uint16_t> grid, const Rules& rules, FillQueue& queue) {
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t t = queue[head];
    const int64_t tx = t % MAP_WIDTH, ty = t / MAP_WIDTH;
    const uint16_t d = grid[t];
    // A tile this far out would pass on the unreached value, which could be reached again and
    // again; nothing beyond it can hold a count.
    if (d >= UNREACHED - 1) continue;
    if (!rules.clinging(static_cast<uint32_t>(tx), static_cast<uint32_t>(ty))) {
      continue;  // no step ends on a tile nothing can cling to
    }
    const uint16_t next = static_cast<uint16_t>(d + 1);
    for (int dir = 0; dir < 8; ++dir) {
      const int64_t nx = tx + FILL_DIRS[dir][0], ny = ty + FILL_DIRS[dir][1];
      if (!in_grid(nx, ny)) continue;
      const size_t n = tile_index(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
      if (n >= grid.size() || grid[n] != UNREACHED) continue;
      if (!rules.reaches(n, nx, ny, t, tx, ty, dir)) continue;
      grid[n] = next;
      queue.push_back(static_cast<uint32_t>(n));
    }
  }
  queue.clear();
}

// The fill directions as differences of grid index.
constexpr ptrdiff_t FILL_OFFSETS[8] = {-ptrdiff_t{MAP_WIDTH},    1,
                                       ptrdiff_t{MAP_WIDTH},     -1,
                                       1 - ptrdiff_t{MAP_WIDTH}, ptrdiff_t{MAP_WIDTH} + 1,
                                       ptrdiff_t{MAP_WIDTH} - 1, -1 - ptrdiff_t{MAP_WIDTH}};

// The propagation over the mask, in the same order as above: a tile away from the grid's edges
// has all eight neighbours in the grid, so it reads them by index alone.
void propagate(std::span<uint16_t> grid, const MaskRules& rules, FillQueue& queue) {
  const GroundMask& mask = rules.mask;
  assert(grid.size() == GRID_CELLS);
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t t = queue[head];
    const uint16_t d = grid[t];
    if (d >= UNREACHED - 1) continue;
    if ((mask.flags(t) & GroundMask::CLINGING) == 0) continue;
    const auto next = static_cast<uint16_t>(d + 1);
    const uint32_t tx = t % MAP_WIDTH, ty = t / MAP_WIDTH;
    const bool inner = tx > 0 && tx + 1 < MAP_WIDTH && ty > 0 && ty + 1 < MAP_HEIGHT;
    for (int dir = 0; dir < 8; ++dir) {
      if (!inner && !in_grid(int64_t{tx} + FILL_DIRS[dir][0], int64_t{ty} + FILL_DIRS[dir][1])) {
        continue;
      }
      const auto n = static_cast<size_t>(static_cast<ptrdiff_t>(t) + FILL_OFFSETS[dir]);
      if (grid[n] != UNREACHED) continue;
      if ((mask.flags(n) & GroundMask::OPEN) == 0) continue;
      if ((mask.steps(n) & MaskRules::BACK_STEP[dir]) == 0) continue;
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

template <typename Rules>
void fill_slice(std::span<uint16_t> grid, const Rules& rules, std::span<const TilePos> seeds,
                FillQueue& queue) {
  assert(grid.size() == GRID_CELLS);
  reset(grid, queue);
  for (const TilePos& s : seeds) seed(grid, rules, s.x, s.y, queue);
  propagate(grid, rules, queue);
}

template <typename Rules>
void fill_rows(DistanceGrid& grid, const Rules& rules, uint32_t y0, uint32_t y1, uint32_t x_end,
               FillQueue& queue) {
  grid.values.resize(GRID_CELLS);
  reset(grid.values, queue);
  for (uint32_t y = y0; y < y1 && y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < x_end && x < MAP_WIDTH; ++x) seed(grid.values, rules, x, y, queue);
  }
  propagate(grid.values, rules, queue);
}

std::optional<TilePos> downhill_among(const DistanceGrid& grid, uint32_t x, uint32_t y,
                                      const NeighbourList& neighbours) {
  const size_t i = tile_index(x, y);
  uint16_t best = grid.values[i];
  std::optional<TilePos> step;
  for (const TilePos& n : neighbours) {
    const size_t ni = tile_index(n.x, n.y);
    if (ni < grid.values.size() && grid.values[ni] < best) {
      best = grid.values[ni];
      step = n;
    }
  }
  return step;
}

bool has_value_at(const DistanceGrid& grid, uint32_t x, uint32_t y) {
  if (!in_grid(x, y)) return false;
  const size_t i = tile_index(x, y);
  return i < grid.values.size() && grid.values[i] != UNREACHED;
}

}  // namespace

void fill_distance_grid_from_slice(std::span<uint16_t> grid, Tiles tiles,
                                   std::span<const TilePos> seeds, FillQueue& queue) {
  fill_slice(grid, TileRules{tiles}, seeds, queue);
}

void fill_distance_grid(DistanceGrid& grid, Tiles tiles, std::span<const TilePos> seeds,
                        FillQueue& queue) {
  grid.values.resize(GRID_CELLS);
  fill_slice(grid.values, TileRules{tiles}, seeds, queue);
}

void fill_distance_grid(DistanceGrid& grid, const GroundMask& ground,
                        std::span<const TilePos> seeds, FillQueue& queue) {
  grid.values.resize(GRID_CELLS);
  fill_slice(grid.values, MaskRules{ground}, seeds, queue);
}

void fill_distance_grid(DistanceGrid& grid, Tiles tiles, std::span<const TilePos> seeds) {
  FillQueue queue;
  fill_distance_grid(grid, tiles, seeds, queue);
}

void fill_distance_grid_from_rows(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1,
                                  uint32_t x_end, FillQueue& queue) {
  fill_rows(grid, TileRules{tiles}, y0, y1, x_end, queue);
}

void fill_distance_grid_from_rows(DistanceGrid& grid, const GroundMask& ground, uint32_t y0,
                                  uint32_t y1, uint32_t x_end, FillQueue& queue) {
  fill_rows(grid, MaskRules{ground}, y0, y1, x_end, queue);
}

void fill_distance_grid_filtered(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1,
                                 FillQueue& queue) {
  fill_rows(grid, TileRules{tiles}, y0, y1, MAP_WIDTH, queue);
}

void fill_distance_grid_filtered(DistanceGrid& grid, const GroundMask& ground, uint32_t y0,
                                 uint32_t y1, FillQueue& queue) {
  fill_rows(grid, MaskRules{ground}, y0, y1, MAP_WIDTH, queue);
}

void fill_distance_grid_filtered(DistanceGrid& grid, Tiles tiles, uint32_t y0, uint32_t y1) {
  FillQueue queue;
  fill_distance_grid_filtered(grid, tiles, y0, y1, queue);
}

std::optional<TilePos> DistanceGrid::downhill_step(const DistanceGrid& grid, Tiles tiles,
                                                   uint32_t x, uint32_t y) {
  if (!has_value_at(grid, x, y)) return std::nullopt;
  return downhill_among(grid, x, y, walkable_neighbours(tiles, x, y));
}

std::optional<TilePos> DistanceGrid::downhill_step(const DistanceGrid& grid,
                                                   const GroundMask& ground, uint32_t x,
                                                   uint32_t y) {
  if (!has_value_at(grid, x, y)) return std::nullopt;
  return downhill_among(grid, x, y, ground.walkable_neighbours(x, y));
}

namespace {

// A repair gives up after queueing this many counts: a full fill costs about as much as a few
// times this many, and a change that moves more counts than this is rare.
constexpr size_t REPAIR_BUDGET = 1u << 14;
// The change of one tile moves the stepping rules of the tiles within two of it, and so the steps
// out of the tiles within three.
constexpr uint32_t REPAIR_REACH = 3;
// For each step direction of the mask, the one back.
constexpr int BACK_STEP_OF[8] = {1, 0, 3, 2, 7, 6, 5, 4};

using RepairEntry = std::pair<uint16_t, uint32_t>;

// Runs fn(p) for each tile p that steps onto tile n of the mask.
template <typename Fn>
void for_each_step_onto(const GroundMask& ground, size_t n, Fn&& fn) {
  const auto x = static_cast<int64_t>(n % MAP_WIDTH), y = static_cast<int64_t>(n / MAP_WIDTH);
  for (int k = 0; k < 8; ++k) {
    const int64_t px = x + GroundMask::STEP_DX[k], py = y + GroundMask::STEP_DY[k];
    if (!in_grid(px, py)) continue;
    const size_t p = static_cast<size_t>(static_cast<ptrdiff_t>(n) + GroundMask::STEP_INDEX[k]);
    if ((ground.flags(p) & GroundMask::OPEN) == 0) continue;
    if (((ground.steps(p) >> BACK_STEP_OF[k]) & 1) != 0) fn(p);
  }
}

// Runs fn(t) for each tile t that an open tile n of the mask steps onto.
template <typename Fn>
void for_each_step_from(const GroundMask& ground, size_t n, Fn&& fn) {
  if ((ground.flags(n) & GroundMask::OPEN) == 0) return;
  for (uint32_t bits = ground.steps(n); bits != 0; bits &= bits - 1) {
    const int k = std::countr_zero(bits);
    fn(static_cast<size_t>(static_cast<ptrdiff_t>(n) + GroundMask::STEP_INDEX[k]));
  }
}

}  // namespace

FillRepair repair_fill(DistanceGrid& grid, const GroundMask& ground, SeedRect seeds,
                       std::span<const uint32_t> changed, FillRepairScratch& scratch) {
  std::vector<uint16_t>& v = grid.values;
  assert(v.size() == GRID_CELLS);
  auto& heap = scratch.heap;
  auto& undo = scratch.undo;
  auto& unsupported = scratch.unsupported;
  heap.clear();
  undo.clear();
  unsupported.clear();
  // Room for a repair that runs to its budget, so that a repair allocates only the first time.
  heap.reserve(REPAIR_BUDGET);
  undo.reserve(2 * REPAIR_BUDGET);
  unsupported.reserve(REPAIR_BUDGET);
  scratch.lost_support.begin();
  const auto order = std::greater<RepairEntry>{};
  size_t pushes = 0;
  auto push = [&](uint16_t d, size_t c) {
    if (++pushes > REPAIR_BUDGET) return false;
    heap.emplace_back(d, static_cast<uint32_t>(c));
    std::push_heap(heap.begin(), heap.end(), order);
    return true;
  };
  auto pop = [&] {
    std::pop_heap(heap.begin(), heap.end(), order);
    const RepairEntry e = heap.back();
    heap.pop_back();
    return e;
  };
  auto write = [&](size_t c, uint16_t d) {
    undo.emplace_back(static_cast<uint32_t>(c), v[c]);
    v[c] = d;
  };
  auto give_up = [&] {
    undo_fill_repair(grid, scratch);
    return FillRepair::Undecided;
  };
  auto is_seed = [&](size_t c) {
    const auto x = static_cast<uint32_t>(c % MAP_WIDTH), y = static_cast<uint32_t>(c / MAP_WIDTH);
    return y >= seeds.y0 && y < seeds.y1 && x >= seeds.x0 && x < seeds.x1 &&
           ground.is_standable(x, y);
  };
  // Runs fn(c) for every tile c within the reach of a change, once per change around it.
  auto for_each_in_windows = [&](auto&& fn) {
    for (const uint32_t cell : changed) {
      const uint32_t cx = cell % MAP_WIDTH, cy = cell / MAP_WIDTH;
      const uint32_t wx0 = cx >= REPAIR_REACH ? cx - REPAIR_REACH : 0;
      const uint32_t wy0 = cy >= REPAIR_REACH ? cy - REPAIR_REACH : 0;
      const uint32_t wx1 = std::min<uint32_t>(cx + REPAIR_REACH, MAP_WIDTH - 1);
      const uint32_t wy1 = std::min<uint32_t>(cy + REPAIR_REACH, MAP_HEIGHT - 1);
      for (uint32_t y = wy0; y <= wy1; ++y) {
        for (uint32_t x = wx0; x <= wx1; ++x) {
          if (!fn(tile_index(x, y))) return false;
        }
      }
    }
    return true;
  };

  // First the counts the changes may have raised. A count d stands while the tile is a seed (d =
  // 0) or steps onto a tile of count d - 1 whose count stands; the tiles are taken in order of
  // their old counts, so each is judged after every tile it could lean on. Only the windows'
  // tiles changed their steps; a tile outside them loses its support only through a tile that
  // lost its own, and is queued then. A tile in two windows is queued twice and judged alike.
  if (!for_each_in_windows([&](size_t c) { return v[c] == UNREACHED || push(v[c], c); })) {
    return give_up();
  }
  while (!heap.empty()) {
    const auto [d, n] = pop();
    if (scratch.lost_support.contains_at(n)) continue;
    bool stands = false;
    if (d == 0) {
      stands = is_seed(n);
    } else {
      for_each_step_from(ground, n, [&](size_t t) {
        stands = stands || (v[t] == d - 1 && !scratch.lost_support.contains_at(t));
      });
    }
    if (stands) continue;
    scratch.lost_support.insert_at(n);
    unsupported.push_back(n);
    bool room = true;
    for_each_step_onto(ground, n, [&](size_t p) {
      if (room && v[p] != UNREACHED && v[p] == d + 1) room = push(v[p], p);
    });
    if (!room) return give_up();
  }

  // Then every count afresh from its steps, lowest first, from the tiles that lost theirs and
  // the windows' tiles, whose steps may have opened a shorter way.
  for (const uint32_t n : unsupported) write(n, UNREACHED);
  auto settle = [&](size_t c) {
    uint16_t best = UNREACHED;
    if ((ground.flags(c) & GroundMask::OPEN) == 0) return true;
    if (is_seed(c)) {
      best = 0;
    } else {
      for_each_step_from(ground, c, [&](size_t t) {
        if (v[t] < UNREACHED - 1) best = std::min<uint16_t>(best, static_cast<uint16_t>(v[t] + 1));
      });
    }
    if (best >= v[c]) return true;
    write(c, best);
    return push(best, c);
  };
  if (!for_each_in_windows(settle)) return give_up();
  for (const uint32_t n : unsupported) {
    if (!settle(n)) return give_up();
  }
  while (!heap.empty()) {
    const auto [d, n] = pop();
    // An entry whose tile has since been lowered further; and, as in a fill, a count this high
    // is passed on to no one.
    if (v[n] != d || d >= UNREACHED - 1) continue;
    const auto next = static_cast<uint16_t>(d + 1);
    bool room = true;
    for_each_step_onto(ground, n, [&](size_t p) {
      if (room && next < v[p]) {
        write(p, next);
        room = push(next, p);
      }
    });
    if (!room) return give_up();
  }
  for (const uint32_t n : unsupported) {
    if (v[n] == UNREACHED) return FillRepair::LostReach;
  }
  return FillRepair::Kept;
}

FillRepair repair_filtered_fill(DistanceGrid& grid, const GroundMask& ground, uint32_t y0,
                                uint32_t y1, TilePos changed, FillRepairScratch& scratch) {
  assert(in_grid(changed.x, changed.y));
  const uint32_t cell[] = {static_cast<uint32_t>(tile_index(changed.x, changed.y))};
  return repair_fill(grid, ground, SeedRect{0, y0, MAP_WIDTH, y1}, cell, scratch);
}

void refresh_kept_fill(KeptFill& kept, const GroundMask& ground, std::span<const TilePos> seeds,
                       SeedRect rect, FillRepairScratch& scratch, FillQueue& queue) {
  // More changes than this are filled afresh: their windows would cost about as much.
  constexpr size_t MOST_CHANGES = 64;
  std::array<uint32_t, MOST_CHANGES> changed{};
  size_t count = 0;
  const uint64_t generation = ground.generation();
  const bool known = kept.generation != 0 && generation != 0 && kept.seeds == rect &&
                     kept.grid.values.size() == GRID_CELLS &&
                     ground.for_each_change_since(kept.generation, [&](size_t c) {
                       if (count < MOST_CHANGES) changed[count] = static_cast<uint32_t>(c);
                       ++count;
                     });
  const bool repaired = known && count <= MOST_CHANGES &&
                        repair_fill(kept.grid, ground, rect, std::span(changed.data(), count),
                                    scratch) != FillRepair::Undecided;
  if (!repaired) fill_distance_grid(kept.grid, ground, seeds, queue);
  kept.seeds = rect;
  kept.generation = generation;
#ifndef NDEBUG
  fill_distance_grid(kept.check, ground, seeds, queue);
  assert(kept.check.values == kept.grid.values);
#endif
}

void undo_fill_repair(DistanceGrid& grid, FillRepairScratch& scratch) {
  for (auto it = scratch.undo.rbegin(); it != scratch.undo.rend(); ++it) {
    grid.values[it->first] = it->second;
  }
  scratch.undo.clear();
}

float dig_demand(Tiles tiles, uint16_t map_width, uint16_t map_height, size_t ant_count,
                 uint64_t clock_tick) {
  if (ant_count == 0) return 0.0f;
  uint32_t open = 0;
  if (map_height >= 25 && map_width > 0) {
    const uint32_t w = std::min<uint32_t>(map_width, MAP_WIDTH);
    const uint32_t h = std::min<uint32_t>(map_height, MAP_HEIGHT);
    // The open materials compared one by one, so that the count of a row runs in vector lanes.
    static_assert(OPEN_MASK ==
                  (material_bit(TileMaterial::Air) | material_bit(TileMaterial::Tunnel) |
                   material_bit(TileMaterial::Chamber)));
    for (uint32_t y = UNDERGROUND_FIRST_ROW; y < h; ++y) {
      const size_t row = tile_index(0, y);
      if (row >= tiles.size()) break;
      const size_t width = std::min<size_t>(w, tiles.size() - row);
      const TileMaterial* cells = tiles.data() + row;
      uint32_t row_open = 0;
      for (size_t x = 0; x < width; ++x) {
        const TileMaterial m = cells[x];
        row_open += static_cast<uint32_t>((m == TileMaterial::Air) | (m == TileMaterial::Tunnel) |
                                          (m == TileMaterial::Chamber));
      }
      open += row_open;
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
