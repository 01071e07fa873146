#pragma once
// The shapes that loaded data must have before the tick may index with it unchecked: every
// store's columns as long as its rows, every per-tile list of the grid's size, every stored tile
// and ant position on the grid, every ring slot below 4. Saves come from disk and may be damaged
// or crafted; the loaders refuse what fails here rather than repair it. Each check ends with the
// rules every tick keeps (world_rules_check.h), which need the columns whole.

#include <string_view>

#include "world/world.h"

namespace velmora::sim {

// The first part of the colony that fails, named for a refusal text; empty when all hold. The
// navigation grids are not looked at: a loaded colony rebuilds them.
std::string_view colony_shape_error(const Colony& colony);

// The same for the site: its grids, its per-tile flood lists and its three stores.
std::string_view site_shape_error(const SharedSite& site);

}  // namespace velmora::sim
