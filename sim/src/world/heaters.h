#pragma once
// The tiles of the colony's placed heaters, which every temperature query of the colony phases
// takes.

#include <span>
#include <vector>

#include "world/world.h"

namespace velmora::sim {

// The heaters' tiles in the order they were placed, gathered into `out` (a reused buffer).
inline std::span<const TilePos> heater_tiles(const Colony& colony, std::vector<TilePos>& out) {
  out.clear();
  for (const PlacedUpgrade& u : colony.placed_upgrades) {
    if (u.kind == PlacedUpgradeKind::Heater) out.push_back(TilePos{u.x, u.y});
  }
  return out;
}

}  // namespace velmora::sim
