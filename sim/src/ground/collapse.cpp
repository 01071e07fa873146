#include "ground/collapse.h"

#include <algorithm>
#include <optional>

#include "ground/nav.h"
#include "ground/standable_search.h"

namespace velmora::sim {

namespace {

// Orthogonal neighbours in the order the collapse examines them: up, down, left, right.
constexpr int32_t ORTHO[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

// At most one orthogonal neighbour inside the grid is solid.
bool barely_held(Tiles tiles, uint32_t x, uint32_t y) {
  int solid = 0;
  for (const auto& d : ORTHO) {
    const auto m = tile_at(tiles, int64_t{x} + d[0], int64_t{y} + d[1]);
    if (m && is_solid(*m)) ++solid;
  }
  return solid <= 1;
}

// Whether any of the `count` tiles from `row` is open, as is_open decides, counted without a
// branch per tile.
bool row_has_open_tile(const TileMaterial* row, size_t count) {
  static_assert(OPEN_MASK == (1u << static_cast<uint8_t>(TileMaterial::Air) |
                              1u << static_cast<uint8_t>(TileMaterial::Tunnel) |
                              1u << static_cast<uint8_t>(TileMaterial::Chamber)));
  constexpr auto AIR = static_cast<uint8_t>(TileMaterial::Air);
  constexpr auto TUNNEL = static_cast<uint8_t>(TileMaterial::Tunnel);
  constexpr auto CHAMBER = static_cast<uint8_t>(TileMaterial::Chamber);
  const auto* bytes = reinterpret_cast<const uint8_t*>(row);
  uint8_t open = 0;
  for (size_t x = 0; x < count; ++x) {
    const uint8_t b = bytes[x];
    open |= static_cast<uint8_t>((b == AIR) | (b == TUNNEL) | (b == CHAMBER));
  }
  return open != 0;
}

// Where the entities of a collapsed tile go: the first standable orthogonal neighbour, else the
// first standable tile met by a last-in-first-out search over the whole grid.
std::optional<TilePos> displacement_target(Tiles tiles, uint32_t x, uint32_t y,
                                           CollapseScratch& scratch) {
  for (const auto& d : ORTHO) {
    const int64_t nx = int64_t{x} + d[0], ny = int64_t{y} + d[1];
    if (in_grid(nx, ny) && is_standable(tiles, uint32_t(nx), uint32_t(ny))) {
      return TilePos{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)};
    }
  }
  auto& visited = scratch.visited;
  auto& stack = scratch.stack;
  visited.assign(GRID_CELLS, 0);
  stack.clear();
  // Tiles are marked as they are pushed, so none is pushed twice.
  auto push_neighbours = [&](TilePos t) {
    for (const auto& d : ORTHO) {
      const int64_t nx = int64_t{t.x} + d[0], ny = int64_t{t.y} + d[1];
      if (!in_grid(nx, ny)) continue;
      uint8_t& mark = visited[tile_index(uint32_t(nx), uint32_t(ny))];
      if (mark) continue;
      mark = 1;
      stack.push_back(TilePos{static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)});
    }
  };
  const TilePos origin{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
  visited[tile_index(x, y)] = 1;
  push_neighbours(origin);
  while (!stack.empty()) {
    const TilePos t = stack.back();
    stack.pop_back();
    if (is_standable(tiles, t.x, t.y)) return t;
    push_neighbours(t);
  }
  return std::nullopt;
}

// Moves every ant standing on `from` to the centre of `to`.
void move_ants(AntStore& ants, TilePos from, TilePos to) {
  const size_t n = std::min(ants.position.size(), ants.previous_position.size());
  for (size_t a = 0; a < n; ++a) {
    if (tile_of(ants.position[a]) != from) continue;
    ants.position[a] = tile_centre(to.x, to.y);
    ants.previous_position[a] = ants.position[a];
  }
}

// Whether the fall of one tile may stand, moving the ants on it if so. The tile is already Sand.
bool fall_stands(Tiles tiles, AntStore& ants, TilePos at, CollapseScratch& s) {
  bool on = false, stranded = false;
  for (const Vec2f& p : ants.position) {
    const TilePos t = tile_of(p);
    if (t == at) {
      on = true;
      continue;
    }
    if (!in_grid(t.x, t.y)) continue;
    const size_t i = tile_index(t.x, t.y);
    if (s.reach_before[i] != DistanceGrid::UNREACHED &&
        s.reach_after[i] == DistanceGrid::UNREACHED) {
      stranded = true;
    }
  }
  if (stranded) return false;
  if (!on) return true;
  const auto target = nearest_reachable_standable(tiles, s.reach_after, at, s.search);
  if (!target) return false;
  move_ants(ants, at, *target);
  return true;
}

}  // namespace

void process_sand_collapse(SharedSite& site, AntStore& ants, std::vector<SandCollapse>& queue,
                           uint64_t now, std::span<const TilePos> seeds, CollapseScratch& s) {
  s.due.clear();
  s.retry.clear();
  size_t kept = 0;
  for (const SandCollapse& e : queue) {
    if (now >= e.deadline) {
      s.due.push_back(TilePos{e.x, e.y});
    } else {
      queue[kept++] = e;
    }
  }
  queue.resize(kept);

  auto& tiles = site.tiles;
  for (const TilePos& t : s.due) {
    if (!in_grid(t.x, t.y)) continue;
    const size_t i = tile_index(t.x, t.y);
    if (i >= tiles.size() || !is_open(tiles[i])) continue;
    const TileMaterial was = tiles[i];
    // Without ants nothing can be stranded or buried, and the fall always stands.
    if (ants.empty()) {
      tiles[i] = TileMaterial::Sand;
      continue;
    }
    s.reach_before.resize(GRID_CELLS);
    s.reach_after.resize(GRID_CELLS);
    fill_distance_grid_from_slice(s.reach_before, tiles, seeds, s.fill_queue);
    tiles[i] = TileMaterial::Sand;
    fill_distance_grid_from_slice(s.reach_after, tiles, seeds, s.fill_queue);
    if (!fall_stands(tiles, ants, t, s)) {
      tiles[i] = was;
      s.retry.push_back(SandCollapse{t.x, t.y, sat_add(now, SAND_COLLAPSE_DELAY)});
    }
  }
  queue.insert(queue.end(), s.retry.begin(), s.retry.end());
}

void collapse_wet_tunnels(SharedSite& site, AntStore& ants, BroodStore& brood,
                          CollapseScratch& scratch, std::vector<TilePos>& collapsed) {
  auto& tiles = site.tiles;
  const auto& stress = site.fields.soil_stress;
  const size_t cells = std::min({tiles.size(), stress.size(), GRID_CELLS});
  for (uint32_t y = UNDERGROUND_FIRST_ROW; y < MAP_HEIGHT; ++y) {
    const size_t row_start = tile_index(0, y);
    if (row_start >= cells) break;
    const uint32_t row_end = static_cast<uint32_t>(std::min<size_t>(MAP_WIDTH, cells - row_start));
    // Most rows below the surface are solid through: one pass over the bytes, free of branches,
    // finds the rows with an open tile, the only ones that can fall.
    if (!row_has_open_tile(&tiles[row_start], row_end)) continue;
    for (uint32_t x = 0; x < row_end; ++x) {
      const size_t i = row_start + x;
      if (!is_open(tiles[i]) || !(stress[i] > WET_COLLAPSE_STRESS)) continue;
      if (!barely_held(tiles, x, y)) continue;
      tiles[i] = native_material(y);
      const TilePos here{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
      if (const auto d = displacement_target(tiles, x, y, scratch)) {
        move_ants(ants, here, *d);
        for (TilePos& t : brood.tile) {
          if (t == here) t = *d;
        }
        for (TilePos& t : site.food.tile) {
          if (t == here) t = *d;
        }
      }
      collapsed.push_back(here);
    }
  }
}

}  // namespace velmora::sim
