#pragma once
// The navigation grids of a colony record, filled against the tiles of the site it lives on.

#include <span>

#include "core/tiles.h"
#include "ground/ground_mask.h"
#include "ground/nav.h"
#include "world/colony_fields.h"

namespace velmora::sim {

// Refills a colony's home grid, seeded by the 9 x 9 window around its nest entrance within its
// live map, and its surface grid, seeded by the exposed surface rows of its live map. The dig
// demand keeps its value.
void refresh_navigation_grids(Colony& colony, Tiles tiles, FillQueue& queue);

// Brings the home grid up to the mask, as the refill above would: through `kept`, a fill of the
// same window kept from an earlier refresh and repaired around the tiles changed since, when it
// can be; the surface grid is left to the caller.
void refresh_home_grid(Colony& colony, const GroundMask& ground, KeptFill& kept,
                       FillRepairScratch& scratch, FillQueue& queue);
// Refills only the surface grid over the mask.
void refresh_surface_grid(Colony& colony, const GroundMask& ground, FillQueue& queue);

// Refills both grids of every colony record in list order against the shared tiles, each with
// its own nest entrance and live map; the dig demands are left as they are.
void rebuild_colony_navigation(std::span<Colony> colonies, Tiles tiles);

}  // namespace velmora::sim
