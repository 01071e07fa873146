// The ant update: every ant of the colony takes one turn per tick, in row order. A turn brings
// the ant's body up to date; unless it rests, its role steers it, it may be re-tasked to care or
// foraging, and it carries out the one behaviour step its state names. Each ant sees what the
// ants before it did in the same tick, and the colony generator is drawn in ant order.

#include "ants/ant_update.h"

#include "ants/ant_turn.h"
#include "ants/brood_care.h"
#include "ants/corpse_removal.h"
#include "ants/digging.h"
#include "ants/foraging.h"
#include "ants/hygiene.h"
#include "ants/physiology.h"
#include "ants/wander.h"
#include "numeric.h"
#include "world/heaters.h"

namespace velmora::sim {

namespace {

// A forager drops any state of another role back to wandering: Idle, the brood-care, digging,
// corpse and care states.
constexpr uint32_t FORAGER_DROPS = 0x75F81;
// A nurse drops the forager and builder work it can be left in: searching, feeding, digging and
// corpse finding.
constexpr uint32_t NURSE_DROPS = 0x580C;
// A nurse or builder with a fresh enough food memory joins the foragers for a turn.
constexpr float MEMORY_PATIENCE_TICKS = 300.0f;
constexpr uint64_t MEMORY_FRESHNESS_TICKS = 150;
// Idle ants stir on this cadence.
constexpr uint64_t IDLE_CADENCE = 20;

bool in_mask(uint32_t mask, BehaviourState s) {
  const auto v = static_cast<uint8_t>(s);
  return v < 32 && ((mask >> v) & 1u) != 0;
}

void drop_dig_target(AntStore& ants, size_t row) {
  ants.dig_target[row] = std::nullopt;
  ants.dig_countdown[row] = 0;
}

// Each role sends states that are not its work back to wandering.
void gate_by_role(const AntTurn& turn, AntStore& ants, size_t row) {
  BehaviourState& state = ants.behaviour_state[row];
  using S = BehaviourState;
  switch (ants.role[row]) {
    case AntRole::Forager:
      if (in_mask(FORAGER_DROPS, state)) state = S::Wander;
      break;
    case AntRole::Builder:
      switch (state) {
        case S::Idle:
        case S::SurfaceSearch:
        case S::Feed:
        case S::Unload:
        case S::ReturnHomeLaden:
        case S::FindBrood:
        case S::CarryBrood:
        case S::PlaceBrood:
        case S::FeedLarva:
          state = S::Wander;
          break;
        case S::ReturnHome:
          if (!turn.winter) state = S::Wander;
          break;
        case S::FindDigSite:
        case S::Dig:
        case S::FindCorpse:
          if (turn.winter) {
            state = S::Wander;
            drop_dig_target(ants, row);
          }
          break;
        default:
          break;
      }
      break;
    case AntRole::Nurse:
      if (in_mask(NURSE_DROPS, state)) {
        state = S::Wander;
      } else if (state == S::ReturnHome && !turn.winter) {
        state = S::Wander;
      } else if (state == S::FeedLarva && turn.winter) {
        state = S::Wander;
      }
      break;
    case AntRole::Soldier:
      state = S::Wander;
      break;
  }
}

bool carries_nothing(const AntStore& ants, size_t row) {
  return !ants.carrying_brood[row] && !ants.carrying_corpse[row];
}

bool tends_nest(AntRole role) { return role == AntRole::Nurse || role == AntRole::Builder; }

// A nurse with no brood to tend, or a builder with no corpse or dig site, follows a fresh food
// memory out for a turn.
void retask_for_foraging(AntTurn& turn, size_t row) {
  AntStore& ants = turn.world.ants;
  if (turn.winter || ants.crop[row] != 0 || !ants.food_memory[row]) return;
  bool idle_hands = false;
  if (ants.role[row] == AntRole::Nurse) {
    idle_hands = turn.world.brood.empty();
  } else if (!turn.world.site.corpses.has_ripe_corpse()) {
    idle_hands = !find_dig_site_near(turn, row);
  }
  if (!idle_hands) return;
  const uint64_t patience = sat_cast<uint32_t>((1.0f - ants.boldness[row]) * MEMORY_PATIENCE_TICKS);
  if (uint64_t{ants.food_memory_ticks[row]} >= patience + MEMORY_FRESHNESS_TICKS) {
    ants.behaviour_state[row] = BehaviourState::SurfaceSearch;
  }
}

BehaviourState dig_with_bookkeeping(AntTurn& turn, size_t row) {
  World& w = turn.world;
  const auto target = w.ants.dig_target[row];
  std::optional<TileMaterial> before;
  if (target) before = tile_at(w.site.tiles, target->x, target->y);
  const BehaviourState next = dig_step(turn, row);
  if (target && tile_at(w.site.tiles, target->x, target->y) != before) {
    append_changed_tile(w.changed_tiles, *target);
    turn.inputs.tiles_changed = true;
    // The first dig since the milestones last looked is the one they report.
    if (!w.last_dig) w.last_dig = *target;
  }
  return next;
}

BehaviourState carry_spoil_with_credit(AntTurn& turn, size_t row) {
  World& w = turn.world;
  const uint32_t before = w.spoil_loads;
  const BehaviourState next = carry_spoil_step(turn, row);
  if (w.spoil_loads > before) {
    const uint64_t n = w.spoil_loads - before;
    w.ants.soil_moved[row] = sat_add(w.ants.soil_moved[row], n);
    w.soil_moved_total = sat_add(w.soil_moved_total, n);
  }
  return next;
}

BehaviourState place_brood_with_credit(AntTurn& turn, size_t row) {
  AntStore& ants = turn.world.ants;
  const auto& held = ants.carrying_brood[row];
  const bool had_item = held && *held < turn.world.brood.size();
  const BehaviourState next = place_brood_step(turn, row);
  if (had_item && !ants.carrying_brood[row]) {
    ants.brood_moved[row] = sat_inc(ants.brood_moved[row]);
  }
  return next;
}

BehaviourState dispatch(AntTurn& turn, size_t row) {
  using S = BehaviourState;
  const S state = turn.world.ants.behaviour_state[row];
  switch (state) {
    case S::Idle:
      return turn.cadence(row) % IDLE_CADENCE == 0 ? S::Wander : S::Idle;
    case S::Wander:
      return wander_turn(turn, row);
    case S::SurfaceSearch:
      return surface_search_step(turn, row);
    case S::Feed:
      return feed_turn_step(turn, row);
    case S::ReturnHome:
      return return_home_step(turn.world, row, false);
    case S::ReturnHomeLaden:
      return return_home_step(turn.world, row, true);
    case S::Unload:
      return unload_step(turn, row);
    case S::FindBrood:
      return find_brood_step(turn, row);
    case S::CarryBrood:
      return carry_brood_step(turn, row);
    case S::PlaceBrood:
      return place_brood_with_credit(turn, row);
    case S::FeedLarva:
      return feed_larva_step(turn, row);
    case S::FindDigSite:
      return find_dig_site_step(turn, row);
    case S::Dig:
      return dig_with_bookkeeping(turn, row);
    case S::CarrySpoil:
      return carry_spoil_with_credit(turn, row);
    case S::FindCorpse:
      return find_corpse_step(turn, row);
    case S::CarryCorpse:
      return carry_corpse_step(turn, row);
    case S::Ventilate:
      return ventilate_step(turn, row);
    case S::Hygiene:
      return hygiene_step(turn, row);
    case S::Allogrooming:
      return allogrooming_step(turn, row);
  }
  // A state byte the machine does not know is left as it is.
  return state;
}

void take_turn(AntTurn& turn, size_t row) {
  AntStore& ants = turn.world.ants;
  update_needs(turn, row);
  if (ants.rest_ticks[row] > 0) return;
  gate_by_role(turn, ants, row);
  const bool wandering_carer = ants.behaviour_state[row] == BehaviourState::Wander &&
                               tends_nest(ants.role[row]) && carries_nothing(ants, row);
  if (wandering_carer) {
    retask_for_care(turn, row);
    if (ants.behaviour_state[row] == BehaviourState::Wander) retask_for_foraging(turn, row);
  }
  ants.behaviour_state[row] = dispatch(turn, row);
}

// The lists the turns read besides the tick's inputs: the infected ants' rows (kept current
// through the update) and the heaters.
void prepare(World& w) {
  TickScratch& s = w.tick_scratch;
  const AntStore& ants = w.ants;
  s.infected_rows.clear();
  // Room for every ant, so an infection during the update never allocates.
  s.infected_rows.reserve(ants.size());
  for (size_t r = 0; r < ants.size(); ++r) {
    if (ants.infected[r] != 0) s.infected_rows.push_back(static_cast<uint32_t>(r));
  }
  (void)heater_warmth(w);
}

}  // namespace

void update_ants(World& world, AntUpdateInputs& inputs) {
  prepare(world);
  // The turns read the stepping rules from the mask; tiles may have changed since it last looked.
  world.refresh_ground_mask();
  const uint64_t pace = world.site.pace();
  AntTurn turn{world, inputs, world.site.tick % pace, pace, world.site.clock.is_winter()};
  // No ant is added or removed during the update.
  const size_t n = world.ants.size();
  AntCrowds& crowds = world.tick_scratch.crowds;
  crowds.build(world.ants);
  FoodTiles& food_tiles = world.tick_scratch.food_tiles;
  food_tiles.mark(world.site.food);
  for (size_t row = 0; row < n; ++row) {
    take_turn(turn, row);
    crowds.moved(row, world.ants.position[row]);
  }
  food_tiles.close();
  crowds.close();
}

}  // namespace velmora::sim
