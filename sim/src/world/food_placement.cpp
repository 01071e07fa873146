// Food the player puts down: only on the surface band, on a tile of the live map an ant can
// cling to.

#include "world/world.h"

namespace velmora::sim {

void World::place_food(uint16_t x, uint16_t y, ItemKind kind) {
  EventPayload payload;
  payload.colony = colony_id;
  const bool accepted = y < SURFACE_ROWS && x < map_width && y < map_height &&
                        is_clinging_standable(site.tiles, x, y);
  if (!accepted) {
    push_event(events, site.tick, WorldEventKind::FoodPlacementRejected, x, y, payload);
    return;
  }
  payload.item = site.food.add(x, y, kind);
  payload.value = initial_food_units(kind);
  payload.value2 = payload.value;
  push_event(events, site.tick, WorldEventKind::FoodPlaced, x, y, payload);
}

}  // namespace velmora::sim
