#pragma once
// Work buffers of the world tick. They belong to the World so that, once grown, a tick allocates
// nothing; they are neither saved nor digested, and no state passes through them from one tick
// to the next but the ground mask and the work kept by its generations, which check themselves
// against the tiles before use, and the ant counts, which check themselves against the ants.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/tile_table.h"
#include "core/tiles.h"
#include "ground/collapse_scratch.h"
#include "ground/ground_mask.h"
#include "ground/nav.h"
#include "ground/open_region_scratch.h"
#include "ground/path_cache.h"
#include "ground/relief_scratch.h"
#include "world/ant_crowds.h"
#include "world/food_tiles.h"
#include "world/heater_warmth.h"

namespace velmora::sim {

// What the tick prepares for the ant update before any ant acts; constant while the ants act,
// except the tiles-changed flag, which digging sets.
struct AntUpdateInputs {
  // The tiles of the ants that can pass an infection on, in row order.
  std::vector<TilePos> infectious_tiles;
  // Some larva is still unfed, so foragers look for protein first.
  bool protein_first = false;
  // One flag per brood row: some ant is carrying that item.
  std::vector<uint8_t> claimed_brood;
  // A tile changed material this tick: the navigation grids are rebuilt after the collapses.
  bool tiles_changed = false;
};

// A brood item that completed its last stage this step, as it leaves the store.
struct Emergence {
  TilePos tile;
  float boldness = 0.0f;
  int32_t lineage = 0;
  uint32_t colony = 0;
  uint8_t alate = 0;
  uint8_t caste = 0;
};

// The colony phases' lists: the labour allocation's candidate orders, the brood that
// emerges and the corpse pruning.
struct ColonyLifeScratch {
  std::vector<uint32_t> workers;
  std::vector<uint32_t> healthy;
  std::vector<uint32_t> order;
  std::vector<Emergence> emergences;
  std::vector<uint32_t> emerged_rows;
  // Per brood row: how far it develops in one step.
  std::vector<uint32_t> increments;
  // Per corpse row: its row after the pruning, or PRUNED.
  std::vector<uint32_t> corpse_rows;
  static constexpr uint32_t PRUNED = UINT32_MAX;
};

// One entry of an ant's path or escape search: the tile reached, the first step taken from the
// start to reach it, and how many steps that took.
struct PathNode {
  TilePos tile;
  TilePos first;
  uint32_t depth = 0;
};

// Buffers of the searches an ant makes in its turn.
struct AntSearchScratch {
  // Enough for the largest search an ant makes (a path search pushes at most eight tiles for
  // each of its 320 pops), so the queue grows once and never again.
  static constexpr size_t QUEUE_ROOM = 8 * 321;

  // Starts a search: no tile visited, the queue empty.
  void begin() {
    visited.begin();
    queue.clear();
    queue.reserve(QUEUE_ROOM);
  }

  VisitMarks visited;
  std::vector<PathNode> queue;
  // The path search's answers, asked again by ants that stay or share a tile.
  PathCache paths;
};

struct TickScratch {
  // The stepping rules of the site's tiles, for the ant update and the navigation fills. Here
  // rather than beside the site's tiles so that it travels with the scratch between the colonies
  // of one site, which share those tiles.
  GroundMask ground;
  AntUpdateInputs ant_inputs;
  AntSearchScratch ant_search;
  // The rows of the infected ants in ascending order, kept current through the ant update as
  // ants catch and lose an infection, so a nurse's search for a patient costs the patients only.
  std::vector<uint32_t> infected_rows;
  // The warmth of the colony's heaters per tile, checked against the heaters before each use.
  HeaterWarmth heater_warmth;
  // The ants per tile, kept through the ant update for the diggers' searches and brought up to
  // date at the next.
  AntCrowds crowds;
  // The tiles holding food, marked for the foragers' look around them during the ant update.
  FoodTiles food_tiles;
  // The dig guard's two fills: what reaches the exposed rows before and after a dig. The fill
  // before a dig stays good while the ground mask keeps the generation it was filled at, across
  // ticks too; after a dig the fill after it is the next one's before.
  DistanceGrid guard_before;
  DistanceGrid guard_after;
  std::optional<uint64_t> guard_before_generation;
  // A dig repairs the kept fill around the dug tile instead of filling again, and a refresh of
  // the home grid its kept fill; each repair's log is read only right after it, so they share.
  FillRepairScratch fill_repair;
  // The home grid's fill, kept to be repaired at the next refresh. The scratch travels between
  // the colonies of a site, so the fill names the window it was seeded from.
  KeptFill home_fill;
  // Debug builds refill the kept fill here and compare.
  DistanceGrid guard_check;
  ReliefScratch relief;
  OpenRegionScratch regions;
  CollapseScratch collapse;
  // Tiles queued to collapse and their material before the collapse step, and the tiles the
  // wet collapse took.
  std::vector<std::pair<TilePos, TileMaterial>> sand_before;
  std::vector<TilePos> wet_collapsed;
  // The memories as they stood before sharing began.
  std::vector<std::optional<TilePos>> old_memory;
  std::vector<uint32_t> old_memory_ticks;
  // The first ant (row + 1) on each tile.
  TileTable first_ant;
  ColonyLifeScratch colony;
};

}  // namespace velmora::sim
