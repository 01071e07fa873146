#pragma once
// What every tick keeps true of a colony and its site that a save could break cheaply: no site
// holds more predators than may be present at once, each store's ids are its rows' own and an
// ant's handle names its row and id (checked here, once the shape checks of load_shape.h know the
// columns whole; they call these last), and no colony holds more ants or brood than the map has
// room for (the bounds below, which the saved forms put on the ant and brood stores' leading
// columns, so that a store claiming more is refused as its count is read, before any room is
// taken for it). A load refuses what fails rather than repair it.

#include <cstddef>
#include <string_view>

#include "core/tiles.h"
#include "ground/relief.h"
#include "site/site.h"
#include "stores/brood_store.h"
#include "world/colony_fields.h"

namespace velmora::sim {

// A predator arrives only while none is present, and the player may introduce one only then.
inline constexpr size_t MAX_SITE_PREDATORS = 1;
// The crowding passes leave at most ANTS_PER_TILE ants and BROOD_PER_TILE brood items on a tile
// wherever there is room, so no colony holds more than that on every cell of the grid. The
// colony's own capacity keeps it far below either.
inline constexpr size_t MAX_COLONY_ANTS = size_t{ANTS_PER_TILE} * GRID_CELLS;
inline constexpr size_t MAX_COLONY_BROOD = size_t{BROOD_PER_TILE} * GRID_CELLS;

// The first rule the colony breaks, named for a refusal text; empty when all hold. The columns
// must already be of equal length.
std::string_view colony_rules_error(const Colony& colony);

// The same for the site's stores.
std::string_view site_rules_error(const SharedSite& site);

}  // namespace velmora::sim
