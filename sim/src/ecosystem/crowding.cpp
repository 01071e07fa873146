// Brood and surface food piled up on one tile of a shared site spread to nearby free tiles.

#include <algorithm>

#include "ecosystem/ecosystem.h"
#include "ground/standable_search.h"
#include "ground/surplus_relief.h"
#include "numeric.h"

namespace velmora::sim {
namespace {

// A food item moves off a tile holding this many, to a tile holding fewer than FOOD_ROOM.
constexpr uint32_t FOOD_CROWD = 4;
constexpr uint32_t FOOD_ROOM = 3;

// One count over all colonies: each colony's moves count for the colonies after it. Water is no
// bar here.
void spread_brood(Ecosystem& eco, uint16_t w, uint16_t h) {
  const ReliefGround ground{eco.site.tiles, {}, w, h};
  move_surplus(ground, SurplusRule{BROOD_PER_TILE, SurplusKeeps::LastMet}, eco.scratch.tick.relief,
               [&](auto&& visit) {
                 for (Colony& c : eco.colonies) visit(TileCrowd{c.brood.tile});
               });
}

// Breadth first from the item's tile through any material, up, left, right, down, for the
// nearest clinging-standable tile of the live map with room for food.
std::optional<TilePos> food_room_near(Ecosystem& eco, TilePos start, uint16_t w, uint16_t h) {
  const TileTable& counts = eco.scratch.counts;
  VisitMarks& visited = eco.scratch.visited;
  std::vector<TilePos>& queue = eco.scratch.queue;
  const uint32_t rw = std::min<uint32_t>(w, MAP_WIDTH), rh = std::min<uint32_t>(h, MAP_HEIGHT);
  visited.begin();
  queue.clear();
  visited.insert(start.x, start.y);
  queue.push_back(start);
  for (size_t head = 0; head < queue.size(); ++head) {
    const TilePos t = queue[head];
    for (const auto& d : UP_LEFT_RIGHT_DOWN) {
      const int32_t nx = int32_t{t.x} + d[0], ny = int32_t{t.y} + d[1];
      if (nx < 0 || ny < 0 || nx >= int32_t(rw) || ny >= int32_t(rh)) continue;
      const auto x = static_cast<uint16_t>(nx), y = static_cast<uint16_t>(ny);
      if (!visited.insert(x, y)) continue;
      const TilePos n{x, y};
      if (is_clinging_standable(eco.site.tiles, x, y) && counts.get(n) < FOOD_ROOM) return n;
      queue.push_back(n);
    }
  }
  return std::nullopt;
}

void spread_food(Ecosystem& eco, uint16_t w, uint16_t h) {
  FoodStore& food = eco.site.food;
  TileTable& counts = eco.scratch.counts;
  bool crowded = false;
  for (const TilePos& t : food.tile) crowded = ++counts.at(t) >= FOOD_CROWD || crowded;
  if (crowded) {
    for (TilePos& tile : food.tile) {
      if (counts.get(tile) < FOOD_CROWD) continue;
      const auto to = food_room_near(eco, tile, w, h);
      if (!to) continue;
      uint32_t& from = counts.at(tile);
      from = sat_sub(from, 1u);
      counts.at(*to) += 1;
      tile = *to;
    }
  }
  counts.clear();
}

}  // namespace

void relieve_site_crowding(Ecosystem& eco) {
  const uint16_t w = eco.colonies.empty() ? MAP_WIDTH : eco.colonies.front().map_width;
  const uint16_t h = eco.colonies.empty() ? MAP_HEIGHT : eco.colonies.front().map_height;
  spread_brood(eco, w, h);
  spread_food(eco, w, h);
}

}  // namespace velmora::sim
