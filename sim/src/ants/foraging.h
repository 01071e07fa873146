#pragma once
// Foraging: searching the surface, feeding at an item, carrying the crop home along a fresh
// trail and unloading it into the granary. Foragers live this cycle; nurses and builders with a
// fresh food memory join the search a turn at a time.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ants/ant_turn.h"

namespace velmora::sim {

// What an ant took from an item: the item, the units taken and left, and where it lies.
struct Harvest {
  uint32_t item_id = 0;
  uint16_t taken = 0;
  uint16_t left = 0;
  TilePos tile;
  friend constexpr bool operator==(const Harvest&, const Harvest&) = default;
};

struct FeedResult {
  BehaviourState next = BehaviourState::SurfaceSearch;
  std::optional<Harvest> harvest;
};

// The SurfaceSearch state: a forager that is unwell, short of crop with no food in sight, or
// out in winter, bad weather or alarm heads home; every searcher climbs to the surface and then
// follows food, memory, trail or chance.
BehaviourState surface_search_step(AntTurn& turn, size_t row);

// One searching move on the surface: toward food in sight or a remembered place (water when
// thirsty), else along the colony's trail or at random. Feed when food is within reach.
BehaviourState follow_pheromone_step(AntTurn& turn, size_t row, bool thirsty);

// Takes what the crop has room for from the most wanted item within reach, claiming an
// unclaimed item for the colony; another colony's item yields nothing.
FeedResult feed_step(World& world, bool protein_first, size_t row);
// feed_step in the ant's turn, logging a harvest as FoodHarvested.
BehaviourState feed_turn_step(AntTurn& turn, size_t row);

// Home down the home grid, laying trail when laden; unladen ants refuel from the granary on
// arrival.
BehaviourState return_home_step(World& world, size_t row, bool laden);
// The way home when the home grid gives no step: a path search toward the nest entrance.
BehaviourState return_home_trail_step(World& world, size_t row);

// Empties the crop into the granary (up to its capacity), takes a ration back and logs
// FoodDelivered when the ant gave anything up.
BehaviourState unload_step(AntTurn& turn, size_t row);

// Up through the surface grid, or clambering toward the surface entrance's column.
void climb(World& w, size_t row);

}  // namespace velmora::sim
