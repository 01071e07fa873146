#pragma once
// The colony's placed heaters, which every temperature query of the colony phases takes: their
// warmth per tile, kept in the tick's scratch, and the plain list of their tiles.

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

// The warmth of the colony's heaters, brought up to date with its placed upgrades.
inline const HeaterWarmth& heater_warmth(World& world) {
  HeaterWarmth& warmth = world.tick_scratch.heater_warmth;
  warmth.sync(world.colony_id, world.placed_upgrades);
  return warmth;
}

// The same for a caller that knows the colony's upgrades are as they were at its last sync.
inline const HeaterWarmth& heater_warmth_unchanged(World& world) {
  HeaterWarmth& warmth = world.tick_scratch.heater_warmth;
  warmth.sync_unchanged(world.colony_id, world.placed_upgrades);
  return warmth;
}

}  // namespace velmora::sim
