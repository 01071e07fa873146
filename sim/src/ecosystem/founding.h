#pragma once
// How a colony comes into being: its queen and generator, every colony field at its founding
// value, the first surface food around its nest, and for an established colony the starter
// brood and workers. Every World of the simulation is founded here.

#include <cstdint>

#include "world/world.h"

namespace velmora::sim {

// The food generator of a founding is seeded with the site seed mixed with this key, so the
// first food depends on the site and not on the colony's own draws.
inline constexpr uint64_t FOUNDING_FOOD_KEY = 0xDF00D5EED1234ull;

// The lineage of a founded queen and of the starter workers.
inline constexpr uint32_t FOUNDING_LINEAGE = 1;

// An established colony starts with this many eggs and five workers around the nest entrance.
inline constexpr uint32_t STARTER_EGGS = 12;

// A colony World on the given site with its queen standing at the corner of the nest tile
// (x, y), the generator seeded from `seed` and advanced by the queen's three draws, every other
// colony field at its founding value, the first surface food placed around the nest (each
// placement logged as an event at the site tick), and navigation built. The nest is not dug
// here: the terrain or the caller has carved it. Cannot fail.
World found_colony_world(SharedSite site, uint16_t x, uint16_t y, uint64_t seed,
                         uint32_t colony_traits, uint32_t id, uint16_t map_width,
                         uint16_t map_height);

// Twelve eggs on the queen's laying tile, numbered on from her egg counter, then the labour
// allocation. Callers add the brood before the workers.
void add_starter_brood(World& world);

// Five Nurse workers at the centres of the nest entrance and its four neighbours, each drawing
// its lifespan and then its boldness from the colony generator, then the labour allocation.
void add_starter_workers(World& world);

}  // namespace velmora::sim
