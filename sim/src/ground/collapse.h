#pragma once
// Dug space that does not last: saturated ground gives way under wide open spaces, and whatever
// stood on a collapsing tile is pushed to a neighbouring one.

#include <cstdint>
#include <span>
#include <vector>

#include "core/tiles.h"
#include "ground/collapse_scratch.h"
#include "ground/sand_collapse.h"
#include "ground/standable_search.h"
#include "site/site.h"
#include "stores/ant_store.h"
#include "stores/brood_store.h"

namespace velmora::sim {

// Wet ground collapses on site ticks that are multiples of this.
inline constexpr uint64_t WET_COLLAPSE_EVERY = 64;
// Soil stress above which an open tile below the surface band may collapse.
inline constexpr float WET_COLLAPSE_STRESS = 0.65f;

// The material ground at a row turns back into when it collapses.
constexpr TileMaterial native_material(uint32_t row) {
  if (row < 120) return TileMaterial::Subsoil;
  if (row < 234) return TileMaterial::Clay;
  return TileMaterial::Stone;
}

// A dug Sand tile falls back in this many calendar steps (one day) after it was dug, and a
// refused fall is tried again as long after.
inline constexpr uint64_t SAND_COLLAPSE_DELAY = STEPS_PER_DAY;

// Every queued Sand tile whose deadline has come (now, in calendar steps) falls back in, unless
// the fall would cut an ant off from the nest window `seeds`, or would bury an ant that has no
// reachable standable tile to go to; a refused fall is queued again a day later. Ants on a tile
// that falls move to the nearest reachable standable tile (position and previous position).
// Entries whose tile is off the grid or no longer open are dropped.
void process_sand_collapse(SharedSite& site, AntStore& ants, std::vector<SandCollapse>& queue,
                           uint64_t now, std::span<const TilePos> seeds, CollapseScratch& scratch);

// Every open tile below the surface band, over the whole grid width in row-major order, whose
// soil stress exceeds WET_COLLAPSE_STRESS and that at most one solid orthogonal neighbour holds
// up, becomes the native material of its row at once (later tiles of the pass see it). Ants,
// brood and food on it move to the first standable of the tiles above, below, left and right,
// or else to the first standable tile a depth-first search over the grid meets; with none they
// stay inside the rock. Corpses, predators and alates stay. The collapsed tiles are appended to
// `collapsed` in the order they fell.
void collapse_wet_tunnels(SharedSite& site, AntStore& ants, BroodStore& brood,
                          CollapseScratch& scratch, std::vector<TilePos>& collapsed);

}  // namespace velmora::sim
