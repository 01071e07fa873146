#pragma once
// How ants move: every behaviour step moves its ant through these primitives, one tile at a
// time. Moving an ant to a tile puts it at the tile's centre and sets its heading to the step
// just taken. Each takes the ant's row, which callers take from the current loop or a live
// handle. They read the stepping rules from a ground mask synced with the tiles. Only
// random_neighbour and the wandering steps draw from the colony generator.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/rng.h"
#include "core/tiles.h"
#include "ground/nav.h"
#include "stores/ant_store.h"
#include "world/pheromone_layer.h"
#include "world/tick_scratch.h"

namespace velmora::sim {

// Chebyshev distance between two tiles.
inline int32_t tile_distance(TilePos a, TilePos b) {
  const int32_t dx = int32_t{a.x} - int32_t{b.x}, dy = int32_t{a.y} - int32_t{b.y};
  return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
}

// The tile ant `row` stands on.
inline TilePos ant_tile(const AntStore& ants, size_t row) { return tile_of(ants.position[row]); }

// Puts the ant at the centre of `to` with its heading the step from the tile it stood on.
void move_ant_to(AntStore& ants, size_t row, TilePos to);

// The first step of a breadth-first walk from `start` toward `target` that reaches the tile
// closest to the target among at most 320 examined tiles (the earliest examined wins ties);
// none when no examined tile is closer than the start, as when the start is the target.
std::optional<TilePos> bfs_next_step(const GroundMask& ground, TilePos start, TilePos target,
                                     AntSearchScratch& scratch);
// One step of bfs_next_step toward the target; false, and the ant stays, when there is none.
bool step_toward_target(const GroundMask& ground, AntStore& ants, size_t row, TilePos target,
                        AntSearchScratch& scratch);
// One step down the grid; false, and the ant stays, at a minimum or off the grid's reach.
bool step_via_distance_grid(const GroundMask& ground, AntStore& ants, const DistanceGrid& grid,
                            size_t row);
// Climbs: to the highest walkable neighbour, the one nearest column `column` among equals.
void move_to_neighbour(const GroundMask& ground, AntStore& ants, uint16_t column, size_t row);
// To the walkable neighbour nearest the target other than the tile the ant came from (that
// one only when it is the only neighbour).
void move_to_best_neighbour(const GroundMask& ground, AntStore& ants, size_t row, TilePos target);
// Turns to a random entry of the list with the turn probability, else goes straight on (the
// entry most along the heading). Draws once, or twice when it turns. The list is not empty.
void random_neighbour(AntStore& ants, size_t row, ColonyRng& rng, const NeighbourList& list,
                      TilePos tile, float turn_probability);
// random_neighbour over the walkable neighbours with a turn probability that grows with
// boldness; no move and no draw when the ant has no walkable neighbour.
void wander_step(const GroundMask& ground, AntStore& ants, size_t row, ColonyRng& rng);
// Near the nest entrance with the layer strong at its tile, the ant heads for the entrance;
// otherwise it wanders.
void wander_near_nest(const GroundMask& ground, AntStore& ants, size_t row, ColonyRng& rng,
                      const PheromoneLayer& layer, TilePos nest, AntSearchScratch& scratch);

// Wandering turns with this base probability, more for bold ants.
inline constexpr float WANDER_TURN = 0.08f;

}  // namespace velmora::sim
