#pragma once
// The colony's end-of-tick upkeep: brood spread off crowded tiles, the granary's events, the
// per-ant position buffers and the colony's lifetime records. The granary's capacity, which the
// foragers read as well, lives with the World.

#include "world/granary_capacity.h"
