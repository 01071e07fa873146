// Placing an ant at an arbitrary position, as the player's relocations do.

#include "numeric.h"
#include "world/world.h"

namespace velmora::sim {

bool World::set_ant_position(size_t row, float x, float y) {
  if (row >= ants.size()) return false;
  // A coordinate that is not a number has no tile; clamping would leave it NaN.
  if (x != x || y != y) return false;
  if (map_width == 0 || map_height == 0) return false;
  const float max_x = static_cast<float>(map_width) * 8.0f - 1.0f;
  const float max_y = static_cast<float>(map_height) * 8.0f - 1.0f;
  const Vec2f p{fclamp(x, 0.0f, max_x), fclamp(y, 0.0f, max_y)};
  const TilePos t = tile_of(p);
  if (!is_standable(site.tiles, t.x, t.y)) return false;

  ants.position[row] = p;
  if (row < ants.previous_position.size()) ants.previous_position[row] = p;
  // The nest is wherever the queen is: her laying site and the entrance follow her.
  if (ants.is_live(queen) && queen.row == row) {
    queen_laying.x = t.x;
    queen_laying.y = t.y;
    nest_entrance = t;
  }
  return true;
}

}  // namespace velmora::sim
