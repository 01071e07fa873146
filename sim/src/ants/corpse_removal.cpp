/*
 * Moves an ant from FindCorpse to CarryCorpse and back to Wander. The search starts afresh from
 * the ant's tile at each step and claims nothing before pickup, so several ants may head for one
 * corpse. Pickup links both sides, the corpse's carried flag and the ant's carrying_corpse row,
 * and setting down clears both. The deposited flag takes a corpse out of the search, and the count
 * of those flags turns the drop tile around the midden.
 */
#include "ants/corpse_removal.h"

#include <algorithm>
#include <cstdlib>

#include "ants/movement.h"
#include "numeric.h"

namespace velmora::sim {

namespace {

// The midden is sought within this many tiles of the nest entrance.
constexpr int32_t MIDDEN_REACH = 15;

// Deposits spread around the midden in these directions, turning with each deposit.
constexpr int32_t DROP_DIRECTIONS[8][2] = {{0, -1}, {1, 0}, {0, 1},  {-1, 0},
                                           {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

// Columns may be shorter than the corpse index. A missing age or deposited entry rules the corpse
// out, while a missing carried entry counts as not held.
bool is_ripe(const CorpseStore& corpses, size_t i) {
  if (i >= corpses.age.size() || corpses.age[i] < RIPE_CORPSE_AGE_TICKS) return false;
  if (i >= corpses.deposited.size() || corpses.deposited[i] != 0) return false;
  return i >= corpses.carried.size() || corpses.carried[i] != 1;
}

// Corpses given up where they lay count too, so they also turn the drop direction.
uint64_t deposited_count(const CorpseStore& corpses) {
  uint64_t k = 0;
  for (const uint8_t d : corpses.deposited) k += d != 0 ? 1 : 0;
  return k;
}

bool clinging_at(const GroundMask& ground, int32_t x, int32_t y) {
  // The grid test must come first: a negative coordinate would wrap to a huge value in the casts.
  return in_grid(x, y) &&
         ground.is_clinging_standable(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

// The clinging tile farthest from the entrance within reach, scanned row by row; the first of
// equals. The entrance itself when there is none.
TilePos choose_midden(const GroundMask& ground, TilePos nest) {
  std::optional<TilePos> best;
  int32_t best_distance = -1;
  for (int32_t dy = -MIDDEN_REACH; dy <= MIDDEN_REACH; ++dy) {
    for (int32_t dx = -MIDDEN_REACH; dx <= MIDDEN_REACH; ++dx) {
      const int32_t x = int32_t{nest.x} + dx, y = int32_t{nest.y} + dy;
      if (!clinging_at(ground, x, y)) continue;
      // The larger offset counts, so (-9, 4) is 9 away and the whole rim of the window ties at 15.
      const int32_t d = std::max(std::abs(dx), std::abs(dy));
      if (d > best_distance) {
        best_distance = d;
        best = TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
      }
    }
  }
  return best.value_or(nest);
}

}  // namespace

BehaviourState find_corpse_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  CorpseStore& corpses = w.site.corpses;
  if (corpses.empty()) return BehaviourState::Wander;
  const TilePos t = ant_tile(w.ants, row);
  std::optional<size_t> nearest;
  int32_t nearest_distance = 0;
  for (size_t i = 0; i < corpses.size(); ++i) {
    // Passing also proves that the deposited column reaches i, which the give-up write below
    // relies on.
    if (!is_ripe(corpses, i)) continue;
    const int32_t d = tile_distance(t, corpses.tile[i]);
    if (!nearest || d < nearest_distance) {
      nearest = i;
      nearest_distance = d;
    }
  }
  if (!nearest) return BehaviourState::Wander;
  if (nearest_distance >= 2) {
    if (step_toward_target(w.tick_scratch.ground, w.ants, row, corpses.tile[*nearest],
                           w.tick_scratch.ant_search)) {
      return BehaviourState::FindCorpse;
    }
    // Out of reach: left where it lies and never sought again.
    corpses.deposited[*nearest] = 1;
    return BehaviourState::Wander;
  }
  // A corpse that passed is_ripe may still lack a carried entry, and the pickup needs one.
  corpses.sync_columns();
  if (*nearest < corpses.carried.size() && corpses.carried[*nearest] == 0) {
    corpses.carried[*nearest] = 1;
    w.ants.carrying_corpse[row] = *nearest;
    return BehaviourState::CarryCorpse;
  }
  return BehaviourState::FindCorpse;
}

BehaviourState carry_corpse_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  CorpseStore& corpses = w.site.corpses;
  // Chosen once: later carriers keep using it even as the tunnels change.
  if (!w.midden_anchor) w.midden_anchor = choose_midden(w.tick_scratch.ground, w.nest_entrance);
  const TilePos anchor = *w.midden_anchor;

  TilePos drop = anchor;
  const uint64_t before = deposited_count(corpses);
  if (!corpses.empty() && before > 0) {
    for (uint64_t j = 0; j < 8; ++j) {
      // With no deposits the anchor itself is used. With 10, the search starts at (10 - 1 + 0) % 8
      // = 1, the tile to the right, and moves on until a tile is clinging. The drop can shift
      // mid-carry when another corpse is deposited.
      const auto* d = DROP_DIRECTIONS[(before - 1 + j) % 8];
      const int32_t x = int32_t{anchor.x} + d[0], y = int32_t{anchor.y} + d[1];
      if (clinging_at(w.tick_scratch.ground, x, y)) {
        drop = TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
        break;
      }
    }
  }
  const BehaviourState next = carry_to_target_step(turn, row, drop);
  const uint64_t after = deposited_count(corpses);
  // Wander is also returned when nothing was held, so only a higher count proves a deposit.
  // Corpses set down early on a blocked way count as well.
  if (after > before) {
    uint64_t& removed = w.ants.corpses_removed[row];
    removed = sat_add(removed, after - before);
  }
  return next;
}

BehaviourState carry_to_target_step(AntTurn& turn, size_t row, TilePos target) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  CorpseStore& corpses = w.site.corpses;
  const auto& held = ants.carrying_corpse[row];
  if (held && *held < corpses.size()) {
    const size_t corpse = static_cast<size_t>(*held);
    if (ant_tile(ants, row) != target) {
      if (step_toward_target(w.tick_scratch.ground, ants, row, target, w.tick_scratch.ant_search)) {
        corpses.tile[corpse] = ant_tile(ants, row);
        return BehaviourState::CarryCorpse;
      }
      // Blocked: the corpse goes down where the ant stands.
      target = ant_tile(ants, row);
    }
    corpses.sync_columns();
    corpses.tile[corpse] = target;
    corpses.carried[corpse] = 0;
    corpses.deposited[corpse] = 1;
  }
  // An index past the end of the store also lands here, and the hold is dropped without touching
  // any corpse.
  ants.carrying_corpse[row] = std::nullopt;
  return BehaviourState::Wander;
}

}  // namespace velmora::sim
