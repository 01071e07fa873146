#include "ants/hygiene.h"

#include "ants/movement.h"
#include "numeric.h"

namespace velmora::sim {

namespace {

// Air that sends an ant ventilating, and air good enough to stop.
constexpr float STALE_OXYGEN = 0.3f;
constexpr float STALE_CO2 = 0.68f;
constexpr float FRESH_OXYGEN = 0.42f;
constexpr float FRESH_CO2 = 0.55f;
// Ground that sends an ant cleaning, and ground clean enough to stop.
constexpr float DIRTY_MICROBES = 0.55f;
constexpr float DIRTY_ORGANIC = 0.6f;
constexpr float CLEAN_ORGANIC = 0.35f;
constexpr float CLEAN_MICROBES = 0.3f;
// Either chore also ends on the ant's cadence, so no ant is stuck at it.
constexpr uint64_t VENTILATE_CADENCE = 96;
constexpr uint64_t HYGIENE_CADENCE = 128;

// Grooming.
constexpr int32_t GROOM_REACH = 2;
constexpr float GROOMING_EFFORT = 0.0005f;
constexpr uint32_t CURABLE_BELOW = 21;
constexpr uint32_t GROOMING_RELIEF = 20;
constexpr float RESERVE_AFTER_CURE = 0.6f;
constexpr float GROOMER_EXPOSURE = 0.001f;
constexpr float GROOMER_COST = 0.0004f;
constexpr uint32_t BOUT_TURNS = 600;

bool is_patient(const AntStore& ants, size_t row) {
  return ants.infection_ticks[row] != 0 && ants.infected[row] != 0;
}

// The infected nestmate to groom: the first tile of the 5 x 5 window around `t` (row by row,
// the ant's own tile left out) that holds one, and its lowest row there. Only infected ants can
// match, so only their rows are looked at.
std::optional<size_t> find_patient(const World& w, TilePos t) {
  const AntStore& ants = w.ants;
  constexpr int32_t SIDE = 2 * GROOM_REACH + 1;
  std::optional<size_t> found;
  int32_t found_slot = SIDE * SIDE;
  for (const uint32_t r : w.tick_scratch.infected_rows) {
    if (r >= ants.size() || !is_patient(ants, r)) continue;
    const TilePos p = ant_tile(ants, r);
    const int32_t dx = int32_t{p.x} - int32_t{t.x}, dy = int32_t{p.y} - int32_t{t.y};
    if (dx < -GROOM_REACH || dx > GROOM_REACH || dy < -GROOM_REACH || dy > GROOM_REACH) continue;
    if (dx == 0 && dy == 0) continue;
    if (p.x >= w.map_width || p.y >= w.map_height) continue;
    const int32_t slot = (dy + GROOM_REACH) * SIDE + (dx + GROOM_REACH);
    // Rows come in ascending order, so only a strictly earlier tile replaces.
    if (slot < found_slot) {
      found_slot = slot;
      found = r;
    }
  }
  return found;
}

}  // namespace

void retask_for_care(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const TilePos t = ant_tile(ants, row);
  const FieldGrids& f = w.site.fields;
  const float oxygen = field_at(f.oxygen, t);
  const float co2 = field_at(f.carbon_dioxide, t);
  const float organic = field_at(f.organic_load, t);
  const float microbes = field_at(f.microbial_pressure, t);

  // An ant still counting down after a bout looks for no patient.
  const auto patient = ants.groom_clock[row] == 0 ? find_patient(w, t) : std::nullopt;
  BehaviourState& state = ants.behaviour_state[row];
  if (patient) {
    ants.groom_target[row] = ants.handle[*patient];
    ants.groom_clock[row] = 0;
    ants.grooming_sessions[row] = sat_inc(ants.grooming_sessions[row]);
    w.grooming_sessions_total = sat_inc(w.grooming_sessions_total);
    state = BehaviourState::Allogrooming;
  } else if (oxygen < STALE_OXYGEN || co2 > STALE_CO2) {
    state = BehaviourState::Ventilate;
  } else if (microbes > DIRTY_MICROBES || organic > DIRTY_ORGANIC) {
    state = BehaviourState::Hygiene;
  }
}

BehaviourState ventilate_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  const TilePos t = ant_tile(w.ants, row);
  const float oxygen = field_at(w.site.fields.oxygen, t);
  const float co2 = field_at(w.site.fields.carbon_dioxide, t);
  if (oxygen >= FRESH_OXYGEN && co2 <= FRESH_CO2) return BehaviourState::Wander;
  if (turn.cadence(row) % VENTILATE_CADENCE == 0) return BehaviourState::Wander;
  wander_step(w.tick_scratch.ground, w.ants, row, w.rng);
  return BehaviourState::Ventilate;
}

BehaviourState hygiene_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  const TilePos t = ant_tile(w.ants, row);
  const float organic = field_at(w.site.fields.organic_load, t);
  const float microbes = field_at(w.site.fields.microbial_pressure, t);
  if (organic <= CLEAN_ORGANIC && microbes <= CLEAN_MICROBES) return BehaviourState::Wander;
  if (turn.cadence(row) % HYGIENE_CADENCE == 0) return BehaviourState::Wander;
  wander_step(w.tick_scratch.ground, w.ants, row, w.rng);
  return BehaviourState::Hygiene;
}

BehaviourState allogrooming_step(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const uint64_t now = w.site.tick;
  ants.energy[row] = nan_max(0.0f, ants.energy[row] - GROOMING_EFFORT);
  auto& target = ants.groom_target[row];
  if (!target) return BehaviourState::Wander;
  if (!ants.is_live(*target) || !is_patient(ants, target->row)) {
    target = std::nullopt;
    ants.groom_clock[row] = 0;
    return BehaviourState::Wander;
  }

  const size_t patient = target->row;
  uint32_t& ticks = ants.infection_ticks[patient];
  if (ticks < CURABLE_BELOW) {
    ticks = 0;
    ants.infected[patient] = 0;
    ants.infections_survived[patient] = sat_inc(ants.infections_survived[patient]);
    ants.immune_reserve[patient] = nan_max(ants.immune_reserve[patient], RESERVE_AFTER_CURE);
    w.infections_survived_total = sat_inc(w.infections_survived_total);
    record_recent_event(ants, patient, RecentEventKind::Recovered, now);
    note_cured(w.tick_scratch.infected_rows, patient);
  } else {
    ticks -= GROOMING_RELIEF;
  }

  if (w.rng.next_unit_f32() < GROOMER_EXPOSURE) {
    ants.immune_reserve[row] = nan_max(0.0f, ants.immune_reserve[row] - GROOMER_COST);
    record_recent_event(ants, row, RecentEventKind::Exposure, now);
  }

  uint32_t& clock = ants.groom_clock[row];
  clock = sat_inc(clock);
  if (clock < BOUT_TURNS) return BehaviourState::Allogrooming;
  // The clock stays at the bout's length and counts down before the next bout.
  target = std::nullopt;
  return BehaviourState::Wander;
}

}  // namespace velmora::sim
