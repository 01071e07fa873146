#pragma once
// Two reliefs of the tick that move entities off tiles where they cannot stay: brood lying on a
// flooded tile, and ants beyond the fourth on one tile. Both search breadth-first from the
// entity's tile through any material, in the order up, left, right, down, for the nearest tile
// of the live map that is standable, dry and has room; an entity with nowhere to go stays.

#include <cstdint>
#include <span>

#include "core/tile_table.h"
#include "core/tiles.h"
#include "ground/relief_scratch.h"
#include "ground/standable_search.h"
#include "ground/surplus_relief.h"
#include "stores/ant_store.h"
#include "stores/brood_store.h"

namespace velmora::sim {

// Ants that keep a tile in the crowding pass.
inline constexpr uint32_t ANTS_PER_TILE = 4;

// Walks the brood in row order and moves every item on a flooded tile to the nearest dry
// standable tile holding fewer than BROOD_PER_TILE items (items moved earlier count where they now
// lie).
void rescue_flooded_brood(const ReliefGround& ground, BroodStore& brood, ReliefScratch& scratch);

// Walks the ants in row order; an ant that finds four ants already counted on its tile moves to
// the centre of the nearest dry standable tile with fewer than four (position and previous
// position alike).
void relieve_crowded_ants(const ReliefGround& ground, AntStore& ants, ReliefScratch& scratch);

}  // namespace velmora::sim
