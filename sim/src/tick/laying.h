#pragma once
// The queen's laying: the colony's capacity, the breeding condition and the laying of one hour's
// eggs. The tick's hourly phase and the offline hour both lay through queen_lay_eggs.

#include <cstdint>
#include <optional>

#include "stores/brood_store.h"
#include "world/world.h"

namespace velmora::sim {

// How many the colony can grow to: 200 while the queen is in her first year or dead, climbing
// with her age to 2,000.
uint32_t colony_capacity_for(std::optional<uint32_t> queen_age);
uint32_t colony_capacity(const World& world);

// Summer of the third year or later (not under a winter setting), with a population of at least
// four fifths of the capacity and a granary of at least 200: the colony rears reproductives.
bool breeding_condition(const World& world);

// Eggs an hour at best (8, or 9 with the colony trait of value 1), scaled by the food per head
// and, for colonies above 34, by how full the granary is against the colony's needs and whether
// it is falling towards famine.
float laying_base_rate(uint32_t granary, uint32_t granary_last_hour, uint32_t population,
                       uint32_t capacity, uint32_t colony_traits);

// The laying hour's random number in [0, 1), a mix of the colony id and the site tick.
float laying_u(uint32_t colony_id, uint64_t site_tick);

// What one laying hour is given besides the queen's state.
struct LayingParams {
  float temperature_c = 0.0f;  // at the laying site
  uint32_t population = 0;     // ants plus worker brood
  uint32_t capacity = 0;
  uint32_t rate_whole = 0;  // the base rate's whole part
  float rate_fraction = 0.0f;
  float u = 0.0f;  // the hour's random number in [0, 1)
  bool breeding = false;
};

// Lays one hour's eggs at the laying site and returns how many. The queen first refills her
// reserve from the granary when it runs low; a reserve at or below 0.1 lays nothing. One egg in
// ten becomes a reproductive while breeding, counted in thousandths in `accumulator` (kept in
// 0..999 between hours).
uint32_t queen_lay_eggs(QueenLayingState& state, BroodStore& brood, uint32_t& granary,
                        int32_t& accumulator, const LayingParams& params, uint32_t colony_id);

// An egg's boldness: its base moved by -0.02 to +0.02 by a hash of the egg's number and the
// lineage, clamped to 0..1.
float egg_boldness(uint64_t egg_number, uint32_t lineage, float base);

// The colony trait that lays one egg an hour more.
inline constexpr uint32_t TRAIT_FASTER_LAYING = 1;
// The queen feeds at most this many larvae an hour, within this many tiles of the laying site,
// in the colony's hours and in the offline ones alike.
inline constexpr uint32_t LARVAE_FED_BY_QUEEN = 10;
inline constexpr int32_t QUEEN_FEEDING_REACH = 4;

}  // namespace velmora::sim
