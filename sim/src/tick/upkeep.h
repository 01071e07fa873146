#pragma once
// The colony's end-of-tick upkeep: brood spread off crowded tiles, the granary's events, the
// per-ant position buffers and the colony's lifetime records. The granary's capacity, which the
// foragers read as well, lives with the World.

#include <cstddef>

#include "stores/ant_store.h"
#include "world/granary_capacity.h"

namespace velmora::sim {

// Adds the step of ant `row` since its previous position to its distance walked; returns the
// step's length in eighths of a tile.
float walk_ant(AntStore& ants, size_t row);

}  // namespace velmora::sim
