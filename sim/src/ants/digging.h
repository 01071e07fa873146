#pragma once
// Digging: builders search outward for the best soil tile to remove, walk to it, dig for a time
// that depends on the material and carry the spoil up to the surface band. Player marks pull
// diggers strongly; under high dig demand only the marks and the tunnel's shape decide.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "ants/ant_turn.h"

namespace velmora::sim {

// Ticks of digging per material; 0 for what cannot be dug.
uint32_t dig_time(TileMaterial m);

// Soil with an open tile above, below, left or right.
bool is_diggable(Tiles tiles, uint32_t x, uint32_t y);

// How well removing (x, y) continues a single straight or descending tunnel: 0.70000005 for a
// straight shaft, 0.3 upward, -0.4 for a tile open on several sides, a fixed per-tile jitter
// for the shapes in between.
float dig_direction_score(Tiles tiles, uint32_t x, uint32_t y);

// What a dig search weighs, fixed for one search.
struct DigSearch {
  Tiles tiles;
  // The stepping rules of the same tiles.
  const GroundMask& ground;
  uint16_t map_width = 0;
  uint16_t map_height = 0;
  std::span<const float> moisture;
  std::span<const uint8_t> flood_flags;
  std::span<const uint8_t> dig_marks;
  float dig_demand = 0.0f;
  bool marks_exist = false;
  // The colony's ants, counted per tile, with the ant searching (whose own move this turn the
  // counts may not hold yet).
  const AntStore& ants;
  const AntCrowds& crowds;
  size_t acting_row = 0;
};

// How attractive (x, y) is as a dig target: dig demand, company, damp soil and a player's mark
// raise it, flooding lowers it; 0 for a tile that cannot be dug.
float dig_target_score(const DigSearch& search, uint32_t x, uint32_t y);

struct DigChoice {
  TilePos target;
  float score = 0.0f;
};
// The best of the four neighbours of (x, y) to dig, reached after `depth` steps.
std::optional<DigChoice> choose_dig_neighbour(const DigSearch& search, uint32_t x, uint32_t y,
                                              uint32_t depth);

struct DigSite {
  TilePos target;
  TilePos first_step;  // the start itself when the target lies beside it
};
// The breadth-first search from `start` for the best dig target within reach (at most 320
// tiles examined, fewer once a good target bounds the horizon).
std::optional<DigSite> choose_dig_site(const DigSearch& search, TilePos start,
                                       AntSearchScratch& scratch);

// The FindDigSite state: a step toward the best site, or the dig started beside it.
BehaviourState find_dig_site_step(AntTurn& turn, size_t row);
// Whether a dig site lies within the ant's reach; changes nothing.
bool find_dig_site_near(AntTurn& turn, size_t row);
// The Dig state: the countdown, then the tile removed unless that would cut some tile off from
// the surface. Dug Sand is queued to fall back.
BehaviourState dig_step(AntTurn& turn, size_t row);
// The CarrySpoil state: up toward the surface band, where the load is counted.
BehaviourState carry_spoil_step(AntTurn& turn, size_t row);

}  // namespace velmora::sim
