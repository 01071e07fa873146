#include "ants/food_search.h"

#include <algorithm>
#include <iterator>

#include "ants/movement.h"

namespace velmora::sim {

std::optional<size_t> find_item_near(const FoodStore& food, TilePos t) {
  constexpr int32_t LOOK[9][2] = {{0, 0}, {1, 0},  {-1, 0}, {0, 1},  {0, -1},
                                  {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  // One pass over the items: the earliest tile in looking order wins, then the lowest row.
  std::optional<size_t> found;
  size_t found_slot = std::size(LOOK);
  const size_t n = std::min(food.tile.size(), food.units.size());
  for (size_t i = 0; i < n; ++i) {
    if (food.units[i] == 0) continue;
    const TilePos f = food.tile[i];
    if (!in_grid(f.x, f.y)) continue;
    const int32_t dx = int32_t{f.x} - int32_t{t.x}, dy = int32_t{f.y} - int32_t{t.y};
    // Most items lie far away; only the nine tiles around `t` are looked at.
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) continue;
    for (size_t k = 0; k < found_slot; ++k) {
      if (LOOK[k][0] == dx && LOOK[k][1] == dy) {
        found_slot = k;
        found = i;
        break;
      }
    }
  }
  return found;
}

std::optional<size_t> food_item_at(const FoodStore& food, TilePos t, bool protein_first) {
  std::optional<size_t> best;
  uint8_t best_rank = 0;
  const size_t n =
      std::min({food.tile.size(), food.units.size(), food.kind.size(), food.id.size()});
  for (size_t i = 0; i < n; ++i) {
    if (food.units[i] == 0 || tile_distance(food.tile[i], t) > 1) continue;
    const uint8_t rank = kind_rank(food.kind[i], protein_first);
    if (!best || rank > best_rank || (rank == best_rank && food.id[i] < food.id[*best])) {
      best = i;
      best_rank = rank;
    }
  }
  return best;
}

}  // namespace velmora::sim
