#include "collapse.h"

#include <algorithm>
#include <optional>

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

}  // namespace

void collapse_wet_tunnels(SharedSite& site, AntStore& ants, BroodStore& brood,
                          CollapseScratch& scratch, std::vector<TilePos>& collapsed) {
  auto& tiles = site.tiles;
  const auto& stress = site.fields.soil_stress;
  const size_t cells = std::min({tiles.size(), stress.size(), GRID_CELLS});
  for (uint32_t y = UNDERGROUND_FIRST_ROW; y < MAP_HEIGHT; ++y) {
    const size_t row_start = tile_index(0, y);
    if (row_start >= cells) break;
    const uint32_t row_end = static_cast<uint32_t>(std::min<size_t>(MAP_WIDTH, cells - row_start));
    for (uint32_t x = 0; x < row_end; ++x) {
      const size_t i = row_start + x;
      if (!is_open(tiles[i]) || !(stress[i] > WET_COLLAPSE_STRESS)) continue;
      if (!barely_held(tiles, x, y)) continue;
      tiles[i] = native_material(y);
      const TilePos here{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
      if (const auto d = displacement_target(tiles, x, y, scratch)) {
        const size_t n = std::min(ants.position.size(), ants.previous_position.size());
        for (size_t a = 0; a < n; ++a) {
          if (tile_of(ants.position[a]) != here) continue;
          ants.position[a] = tile_centre(d->x, d->y);
          ants.previous_position[a] = ants.position[a];
        }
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
