// Brood and surface food piled up on one tile of a shared site spread to nearby free tiles.

#include <algorithm>

#include "ecosystem/ecosystem.h"
#include "ground/search_cursors.h"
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
std::optional<TilePos> food_room_near(Ecosystem& eco, TilePos start) {
  const TileTable& counts = eco.scratch.counts;
  return eco.scratch.tick.relief.cursors.nearest(start, [&](TilePos n) {
    return is_clinging_standable(eco.site.tiles, n.x, n.y) && counts.get(n) < FOOD_ROOM;
  });
}

void spread_food(Ecosystem& eco, uint16_t w, uint16_t h) {
  FoodStore& food = eco.site.food;
  TileTable& counts = eco.scratch.counts;
  bool crowded = false;
  for (const TilePos& t : food.tile) crowded = ++counts.at(t) >= FOOD_CROWD || crowded;
  if (crowded) {
    // A tile's count falls only while it holds FOOD_CROWD or more, and then no lower than
    // FOOD_ROOM, so a tile once turned away stays turned away and each search goes on from where
    // the last one from its tile stopped.
    SearchCursors& cursors = eco.scratch.tick.relief.cursors;
    cursors.begin(w, h);
    for (TilePos& tile : food.tile) {
      if (counts.get(tile) < FOOD_CROWD) continue;
      const auto to = food_room_near(eco, tile);
      if (!to) continue;
      uint32_t& from = counts.at(tile);
      from = sat_sub(from, 1u);
      counts.at(*to) += 1;
      tile = *to;
    }
    cursors.end();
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
