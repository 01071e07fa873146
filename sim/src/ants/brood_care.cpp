/*
 * Four behaviour steps move one ant through a brood-tending cycle: find an unclaimed item, carry
 * it to a better tile, put it down, then feed larvae until none is unfed and the search starts
 * again. Each call handles one turn and returns the state for the next; only the search can end
 * the cycle, by returning to wandering. The steps share the carried index on the ant, the brood's
 * tiles and the tick's claim list, and they read the ground mask, which must be refreshed before
 * the turns begin.
 */
#include "ants/brood_care.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "ants/movement.h"
#include "numeric.h"
#include "world/pheromone.h"

namespace velmora::sim {

namespace {

// Where each stage is happiest: warmth in degrees and rows below the nest entrance.
constexpr float PREFERRED_TEMPERATURE_C[] = {26.0f, 25.0f, 27.0f};  // egg, larva, pupa
// With the entrance at row 40, stage index 0 wants row 43, index 1 row 40 and index 2 row 37.
constexpr int32_t ROWS_PER_STAGE = 3;
// One row off costs as much as 0.35 degrees off.
constexpr float ROW_WEIGHT = 0.35f;
// Tiles farther than this from the entrance lose two points per tile beyond it.
constexpr int32_t NEST_RADIUS = 10;
constexpr float FAR_WEIGHT = 2.0f;
// Brood is put down on a moister neighbour when its tile is drier than this.
constexpr float DRY_BELOW = 0.25f;

// The 3 x 3 tiles around an ant, the ant's own first: where a nurse looks for larvae to feed.
constexpr int32_t FEEDING_OFFSETS[9][2] = {{0, 0}, {1, 0},  {-1, 0}, {0, 1},  {0, -1},
                                           {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// The carried value is an index into the brood store, so it is checked against the current size
// before use.
bool holds_brood(const AntStore& ants, const BroodStore& brood, size_t row) {
  const auto& held = ants.carrying_brood[row];
  return held && *held < brood.size();
}

bool is_unfed_larva(const BroodStore& brood, size_t i) {
  return brood.stage[i] == BroodStage::Larva && brood.fed[i] == 0;
}

// Open and standable: a tile brood may be carried to.
bool is_placement_candidate(const GroundMask& ground, int32_t x, int32_t y) {
  // This check must come first: a negative coordinate would wrap to a huge value in the casts
  // below.
  if (!in_grid(x, y)) return false;
  return ground.is_standable(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

float preferred_temperature(BroodStage s) {
  const auto i = static_cast<size_t>(s);
  // A stage value past the table falls back to the first entry.
  return i < std::size(PREFERRED_TEMPERATURE_C) ? PREFERRED_TEMPERATURE_C[i]
                                                : PREFERRED_TEMPERATURE_C[0];
}

}  // namespace

BehaviourState find_brood_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  const BroodStore& brood = w.brood;
  const auto& claimed = turn.inputs.claimed_brood;
  const TilePos t = ant_tile(w.ants, row);
  std::optional<size_t> nearest;
  int32_t nearest_distance = 0;
  for (size_t i = 0; i < brood.size(); ++i) {
    // Items beyond the end of a short claim list count as unclaimed.
    if (i < claimed.size() && claimed[i] != 0) continue;
    const int32_t d = tile_distance(t, brood.tile[i]);
    // The strict comparison lets the lowest index win a tie.
    if (!nearest || d < nearest_distance) {
      nearest = i;
      nearest_distance = d;
    }
  }
  if (!nearest) return BehaviourState::Wander;
  // An item at distance 0 or 1 is picked up in this turn without a step.
  if (nearest_distance >= 2) {
    step_toward_target(w.tick_scratch.ground, w.ants, row, brood.tile[*nearest],
                       w.tick_scratch.ant_search);
    return BehaviourState::FindBrood;
  }
  w.ants.carrying_brood[row] = *nearest;
  // Later ants of this tick leave the item to its carrier.
  if (*nearest < claimed.size()) turn.inputs.claimed_brood[*nearest] = 1;
  return BehaviourState::CarryBrood;
}

BehaviourState carry_brood_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  BroodStore& brood = w.brood;
  if (!holds_brood(ants, brood, row)) {
    ants.carrying_brood[row] = std::nullopt;
    return BehaviourState::FindBrood;
  }
  const size_t item = static_cast<size_t>(*ants.carrying_brood[row]);
  const BroodStage stage = brood.stage[item];
  const float wanted_c = preferred_temperature(stage);
  const TilePos nest = w.nest_entrance;
  const int32_t wanted_row =
      int32_t{nest.y} + ROWS_PER_STAGE - ROWS_PER_STAGE * int32_t{static_cast<uint8_t>(stage)};

  const TilePos t = ant_tile(ants, row);
  float best_score = -FLT_MAX;
  std::optional<TilePos> best;
  // Signed bounds let the 5 x 5 window run past the grid edge; the candidate test drops those
  // tiles before the narrowing casts.
  for (int32_t ty = int32_t{t.y} - 2; ty <= int32_t{t.y} + 2; ++ty) {
    for (int32_t tx = int32_t{t.x} - 2; tx <= int32_t{t.x} + 2; ++tx) {
      if (!is_placement_candidate(w.tick_scratch.ground, tx, ty)) continue;
      const TilePos c{static_cast<uint16_t>(tx), static_cast<uint16_t>(ty)};
      const float v = field_at(w.site.fields.temperature, c);
      const int32_t from_nest = tile_distance(c, nest);
      // The score is a sum of penalties, so 0 is the best before alarm. For an egg, a field value
      // of 0.5 gives 26 degrees and costs nothing; two rows off costs 0.7 and 12 tiles from the
      // entrance costs 4, giving -4.7 less the alarm level.
      const float score = ((-std::abs((14.0f + 24.0f * v) - wanted_c) -
                            ROW_WEIGHT * static_cast<float>(std::abs(ty - wanted_row))) -
                           FAR_WEIGHT * static_cast<float>(std::max(0, from_nest - NEST_RADIUS))) -
                          sample_pheromone(w.alarm, c.x, c.y);
      // On equal scores the tile scanned first stays, so the ant's own tile must strictly beat
      // those before it.
      if (score > best_score) {
        best_score = score;
        best = c;
      }
    }
  }
  if (best && *best == t) return BehaviourState::PlaceBrood;
  if (best) step_toward_target(w.tick_scratch.ground, ants, row, *best, w.tick_scratch.ant_search);
  // The item's tile follows the ant after its step, because other steps measure distance from that
  // tile.
  if (holds_brood(ants, brood, row)) brood.tile[item] = ant_tile(ants, row);
  return BehaviourState::CarryBrood;
}

BehaviourState place_brood_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  BroodStore& brood = w.brood;
  if (holds_brood(ants, brood, row)) {
    const size_t item = static_cast<size_t>(*ants.carrying_brood[row]);
    TilePos at = ant_tile(ants, row);
    const bool on_grid = in_grid(at.x, at.y);
    const float wet = on_grid ? field_at(w.site.moisture, at) : 0.0f;
    // Off the grid the moisture counts as 0, so a usable neighbour with any moisture above 0 is
    // taken.
    if (!on_grid || wet < DRY_BELOW) {
      constexpr int32_t SIDES[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      const Tiles tiles = w.site.tiles;
      float best = wet;
      std::optional<TilePos> moister;
      for (const auto& d : SIDES) {
        const int32_t x = int32_t{at.x} + d[0], y = int32_t{at.y} + d[1];
        if (x < 0 || y < 0) continue;
        const auto m = tile_at(tiles, x, y);
        if (!m || *m == TileMaterial::Air) continue;
        if (!w.tick_scratch.ground.is_standable(static_cast<uint32_t>(x),
                                                static_cast<uint32_t>(y))) {
          continue;
        }
        const TilePos n{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
        const float nw = field_at(w.site.moisture, n);
        // Only a neighbour moister than the ant's own tile qualifies: at 0.20, a neighbour of 0.20
        // is passed over and one of 0.22 is taken.
        if (nw > best) {
          best = nw;
          moister = n;
        }
      }
      if (moister) {
        // The ant moves along with the item, so both end on the same tile.
        move_ant_to(ants, row, *moister);
        at = *moister;
      }
    }
    brood.tile[item] = at;
  }
  // Cleared even when the index was stale; the caller credits a move only if a real item was held
  // before and this field is empty afterwards.
  ants.carrying_brood[row] = std::nullopt;
  return BehaviourState::FeedLarva;
}

BehaviourState feed_larva_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  BroodStore& brood = w.brood;
  if (brood.empty()) return BehaviourState::FindBrood;
  const TilePos t = ant_tile(ants, row);

  if (ants.crop[row] > 0) {
    // The first tile in feeding order that holds an unfed larva, and its first such larva.
    size_t best_slot = std::size(FEEDING_OFFSETS);
    size_t larva = 0;
    for (size_t i = 0; i < brood.size(); ++i) {
      if (!is_unfed_larva(brood, i) || !in_grid(brood.tile[i].x, brood.tile[i].y)) continue;
      const int32_t dx = int32_t{brood.tile[i].x} - int32_t{t.x};
      const int32_t dy = int32_t{brood.tile[i].y} - int32_t{t.y};
      // Searching only below the best slot keeps the first larva found on a tile. A larva at
      // offset (0, 1) sets slot 3, a later one on the ant's own tile lowers it to 0, and after
      // that nothing can replace it.
      for (size_t k = 0; k < best_slot; ++k) {
        if (FEEDING_OFFSETS[k][0] == dx && FEEDING_OFFSETS[k][1] == dy) {
          best_slot = k;
          larva = i;
          break;
        }
      }
    }
    if (best_slot < std::size(FEEDING_OFFSETS)) {
      // One unit of crop feeds one larva, and the test above keeps the count from wrapping below
      // zero.
      ants.crop[row] = static_cast<uint8_t>(ants.crop[row] - 1);
      brood.fed[larva] = 1;
      return BehaviourState::FeedLarva;
    }
  }

  // Reached with an empty crop or with no unfed larva in the 3 x 3 tiles; the ant then heads for
  // the nearest one.
  std::optional<size_t> nearest;
  int32_t nearest_distance = 0;
  for (size_t i = 0; i < brood.size(); ++i) {
    if (!is_unfed_larva(brood, i)) continue;
    const int32_t d = tile_distance(t, brood.tile[i]);
    if (!nearest || d < nearest_distance) {
      nearest = i;
      nearest_distance = d;
    }
  }
  if (!nearest) return BehaviourState::FindBrood;
  const auto step =
      bfs_next_step(w.tick_scratch.ground, t, brood.tile[*nearest], w.tick_scratch.ant_search);
  // Without a next step the ant stays where it is and tries again on its next feeding turn.
  if (step) move_ant_to(ants, row, *step);
  return BehaviourState::FeedLarva;
}

}  // namespace velmora::sim
