#pragma once
// Work buffers of the shared site's passes. A colony World assembled from its record starts with
// empty tick buffers, so without these every colony tick of every step would grow them again.
// One set is kept between ticks beside the dormant records (never saved, never digested), handed
// to each colony World as it is assembled and taken back when it is split. No buffer carries a
// value from one use to the next.

#include <cstdint>
#include <vector>

#include "core/tile_table.h"
#include "core/tiles.h"
#include "ground/nav.h"
#include "ground/search_scratch.h"
#include "world/pheromone_cells.h"
#include "world/tick_scratch.h"

namespace velmora::sim {

// A colony's id and what it held when a step or an hour began.
struct ColonyStart {
  uint32_t id = 0;
  uint8_t had_ants = 0;
  uint32_t granary = 0;
};

// One entry of a colony's ants sorted by tile: the tile packed as (y << 16) | x, and the row.
struct TileRow {
  uint32_t key = 0;
  uint32_t row = 0;
};

// Colony j's rows sorted by tile for the rival scan, kept current as its ants die.
struct RivalBuckets {
  std::vector<TileRow> sorted;        // by key, rows ascending within a key
  std::vector<uint32_t> slot_of_row;  // where each row's entry is in `sorted`
  bool built = false;
};

struct RivalScratch {
  std::vector<RivalBuckets> buckets;  // one per colony of the list
  std::vector<uint32_t> candidates;   // rows of colony j near the current ant, ascending
};

struct EcosystemScratch {
  // Handed to each colony World while it is assembled.
  TickScratch tick;
  FillQueue nav_queue;

  // The gathered ants of every colony, in list order.
  std::vector<Vec2f> positions;
  std::vector<BehaviourState> states;
  // Sorted by id; the step's had-ants and food-before maps.
  std::vector<ColonyStart> starts;
  std::vector<TilePos> nests;
  // The trails that make up one colony's foreign trail.
  std::vector<const PheromoneCells*> trails;
  // The colony ids in the order their ticks ran in the last multi-colony step.
  std::vector<uint32_t> tick_order;

  // The list upkeep, the crowding relief and the predators.
  TileTable counts;
  SearchScratch search;
  std::vector<uint8_t> referenced;
  std::vector<uint32_t> remap;
  struct Guard {
    uint32_t colony_index;
    uint32_t row;
  };
  std::vector<Guard> guards;
  struct HoneydewGrowth {
    uint32_t id;
    TilePos tile;
    uint32_t gain;
    uint32_t units;
  };
  std::vector<HoneydewGrowth> honeydew;
  RivalScratch rivals;
};

}  // namespace velmora::sim
