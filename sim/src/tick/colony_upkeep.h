#pragma once
// The surface food that appears every hour around the nests of a site.

#include <cstdint>
#include <span>

#include "site/site.h"
#include "stores/world_events.h"

namespace velmora::sim {

// The site holds at most this many food items after a spawn.
inline constexpr size_t SURFACE_FOOD_MAX_ITEMS = 140;

// What one spawn did; every counter saturates.
struct SurfaceFoodReport {
  uint32_t target = 0;      // items it tried to place
  uint32_t attempts = 0;    // columns tried
  uint32_t placed = 0;      // items placed
  uint32_t no_surface = 0;  // columns open from row 1 to 23
  uint32_t rejected = 0;    // surface tiles an item cannot cling to
  uint32_t occupied = 0;    // surface tiles already holding food
  friend constexpr bool operator==(const SurfaceFoodReport&, const SurfaceFoodReport&) = default;
};

// Scatters the hour's surface food over columns within 55 of the entrances, taken in turn, by
// the site's keyed draws: up to the landscape's target, never past SURFACE_FOOD_MAX_ITEMS items,
// and nothing in rain, wind or a cold snap or when surface food is switched off. One item in six
// is an insect, the rest seeds.
SurfaceFoodReport spawn_surface_food(SharedSite& site, std::span<const TilePos> entrances,
                                     uint16_t map_width);

// What an AmbientFoodCycle event tells a colony about a spawn, with the number of food items on
// the site after it.
EventPayload ambient_food_cycle_payload(uint32_t colony_id, const SurfaceFoodReport& report,
                                        size_t food_items);

}  // namespace velmora::sim
