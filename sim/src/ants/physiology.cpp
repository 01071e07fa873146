#include "ants/physiology.h"

#include "ants/movement.h"
#include "numeric.h"

namespace velmora::sim {

namespace {

// Rest.
constexpr uint32_t REST_TICKS = 25;
constexpr float REST_GAIN = 0.04f;
constexpr float EXHAUSTED_BELOW = 0.1f;
constexpr float TIRE_UNDERGROUND = 0.00075f;
constexpr float TIRE_ABOVE = 0.0015f;

// Flooding.
constexpr float FLOOD_DRAIN = 0.0002f;
constexpr float FLOOD_ESCAPE_HEALTH = FLOAT_EPSILON;  // below this an ant no longer struggles
constexpr uint32_t FLOOD_ESCAPE_DEPTH = 24;

// Pathogens and infection.
constexpr float BURDEN_THRESHOLD = 0.6f;
constexpr float HYGIENE_CLEARANCE = 0.00035f;
constexpr float REST_CLEARANCE = 0.0002f;
constexpr float WELL_FED_HYDRATION = 0.32f;
constexpr float BURDEN_COST = 0.000025f;
constexpr float STRESSFUL_MICROBES = 0.68f;
constexpr float MICROBIAL_STRESS = 0.0004f;
constexpr uint32_t INFECTIOUS_AFTER = 601;
constexpr float INFECTION_COST = 0.00012f;
constexpr uint32_t INFECTION_RUNS_OUT = 1500;
constexpr float RESERVE_AFTER_RECOVERY = 0.6f;
constexpr float MICROBIAL_INFECTION = 0.0008f;
constexpr float CONTACT_INFECTION = 0.0015f;
constexpr float IMPAIRED_BELOW = 0.25f;

// Healing while resting.
constexpr float HEALING_OXYGEN = 0.42f;
constexpr float HEALING_MICROBES = 0.2f;
constexpr float RESERVE_GAIN = 0.00005f;
constexpr float HEALTH_GAIN = 0.002f;

// Cold.
constexpr float COLD_BELOW_C = -6.0f;
constexpr float COLD_COST = 0.000008f;

float clamp01(float v) { return fclamp(v, 0.0f, 1.0f); }

// Breadth-first search for the nearest dry standable tile within 24 steps; the first step of
// the way there.
std::optional<TilePos> flood_escape_step(const World& w, TilePos from, AntSearchScratch& scratch) {
  const GroundMask& ground = w.tick_scratch.ground;
  scratch.begin();
  VisitMarks& visited = scratch.visited;
  auto& queue = scratch.queue;
  visited.insert(from.x, from.y);
  constexpr int32_t STEPS[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};  // up, left, right, down
  auto next_to = [&](TilePos t, const int32_t d[2]) -> std::optional<TilePos> {
    const int32_t x = int32_t{t.x} + d[0], y = int32_t{t.y} + d[1];
    if (x < 0 || y < 0 || x >= int32_t{w.map_width} || y >= int32_t{w.map_height}) {
      return std::nullopt;
    }
    if (!in_grid(x, y)) return std::nullopt;
    const TilePos n{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    // Standable tiles are open, so this also keeps the search in Air, Tunnel and Chamber.
    if (!ground.is_standable(n.x, n.y) || !visited.insert(n.x, n.y)) return std::nullopt;
    return n;
  };
  for (const auto& d : STEPS) {
    if (const auto n = next_to(from, d)) queue.push_back(PathNode{*n, *n, 1});
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const PathNode node = queue[head];
    if (!is_flooded(w.site, node.tile)) return node.first;
    if (node.depth >= FLOOD_ESCAPE_DEPTH) continue;
    for (const auto& d : STEPS) {
      if (const auto n = next_to(node.tile, d)) {
        queue.push_back(PathNode{*n, node.first, node.depth + 1});
      }
    }
  }
  return std::nullopt;
}

void infect(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  ants.infected[row] = 1;
  ants.infections_caught[row] = sat_inc(ants.infections_caught[row]);
  w.infections_caught_total = sat_inc(w.infections_caught_total);
  ants.infection_ticks[row] = 1;
  note_infected(w.tick_scratch.infected_rows, row);
}

// The first infectious tile within one tile of t in both directions.
bool source_within_reach(const std::vector<TilePos>& sources, TilePos t) {
  for (const TilePos& s : sources) {
    const int32_t dx = int32_t{s.x} - int32_t{t.x}, dy = int32_t{s.y} - int32_t{t.y};
    if (dx > -2 && dx < 2 && dy > -2 && dy < 2) return true;
  }
  return false;
}

// The calendar-step part of the needs: pathogens, infection, immunity, healing and cold.
void update_condition(AntTurn& turn, size_t row, TilePos tile, bool underground) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const uint64_t now = w.site.tick;
  const float organic = field_at(w.site.fields.organic_load, tile);
  const float microbes = field_at(w.site.fields.microbial_pressure, tile);
  const float b0 = ants.bioburden[row];
  const float i0 = ants.immune_reserve[row];
  float& health = ants.health[row];
  float& reserve = ants.immune_reserve[row];
  const bool resting_fed =
      ants.rest_ticks[row] > 0 && ants.crop[row] > 0 && ants.hydration[row] >= WELL_FED_HYDRATION;

  // Pathogen burden.
  float clearance = 0.0f;
  if (ants.behaviour_state[row] == BehaviourState::Hygiene) {
    clearance = HYGIENE_CLEARANCE;
  } else if (underground && resting_fed) {
    clearance = REST_CLEARANCE;
  }
  const float burden = clamp01(((microbes * 0.00012f + organic * 0.00004f) + b0) - clearance);
  ants.bioburden[row] = burden;
  if (b0 > BURDEN_THRESHOLD && burden <= BURDEN_THRESHOLD) {
    record_recent_event(ants, row, RecentEventKind::Recovered, now);
  } else {
    if (b0 <= BURDEN_THRESHOLD && burden > BURDEN_THRESHOLD) {
      record_recent_event(ants, row, RecentEventKind::Exposure, now);
    }
    if (burden > BURDEN_THRESHOLD) {
      // The reserve absorbs the cost of a heavy burden first; health pays the rest.
      const float cost = (burden - BURDEN_THRESHOLD) * BURDEN_COST;
      const float absorbed = nan_min(cost, reserve);
      reserve -= absorbed;
      health = nan_max(0.0f, health - (cost - absorbed));
    }
  }

  if (microbes > STRESSFUL_MICROBES) reserve = nan_max(0.0f, reserve - MICROBIAL_STRESS);

  // Infection course.
  if (ants.infected[row] != 0) {
    uint32_t& ticks = ants.infection_ticks[row];
    ticks = sat_inc(ticks);
    if (ticks >= INFECTIOUS_AFTER) health = nan_max(0.0f, health - INFECTION_COST);
    if (ticks >= INFECTION_RUNS_OUT) {
      ants.infected[row] = 0;
      ants.infections_survived[row] = sat_inc(ants.infections_survived[row]);
      w.infections_survived_total = sat_inc(w.infections_survived_total);
      ticks = 0;
      reserve = nan_max(reserve, RESERVE_AFTER_RECOVERY);
      note_cured(w.tick_scratch.infected_rows, row);
    }
  }

  // Infection risk. Whether each draw is made is part of the colony's draw sequence: the
  // microbial draw only when it could infect, the contact draw whenever a source is near.
  if (ants.infected[row] == 0) {
    if (microbes > STRESSFUL_MICROBES) {
      const float chance = clamp01(1.0f - reserve) * MICROBIAL_INFECTION;
      if (chance > 0.0f && chance > w.rng.next_unit_f32()) infect(turn, row);
    }
    const auto& sources = turn.inputs.infectious_tiles;
    if (ants.infected[row] == 0 && source_within_reach(sources, tile)) {
      const float r = w.rng.next_unit_f32();
      const float chance = clamp01(1.0f - clamp01(reserve)) * CONTACT_INFECTION;
      if (chance > r) infect(turn, row);
    }
  }

  if (i0 >= IMPAIRED_BELOW && reserve < IMPAIRED_BELOW) {
    record_recent_event(ants, row, RecentEventKind::Impaired, now);
  }

  // Healing while resting fed and watered; the reserve only in clean, airy tunnels.
  if (underground && resting_fed && field_at(w.site.fields.oxygen, tile) >= HEALING_OXYGEN &&
      microbes <= HEALING_MICROBES) {
    reserve = nan_min(1.0f, reserve + RESERVE_GAIN);
  }
  if (resting_fed) health = nan_min(1.0f, health + HEALTH_GAIN);

  const float t = turn.temperature_at(tile);
  if (t < COLD_BELOW_C) health = nan_max(0.0f, health - COLD_COST);

  if (i0 < IMPAIRED_BELOW && reserve >= IMPAIRED_BELOW) {
    record_recent_event(ants, row, RecentEventKind::Recovered, now);
  }
}

}  // namespace

bool is_unwell(const AntStore& ants, size_t row) {
  return ants.health[row] < 0.6f || ants.bioburden[row] > BURDEN_THRESHOLD ||
         ants.immune_reserve[row] < IMPAIRED_BELOW;
}

void update_needs(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  if (turn.p == 0) ants.age[row] = sat_inc(ants.age[row]);
  if (ants.behaviour_state[row] != BehaviourState::Allogrooming) {
    ants.groom_clock[row] = sat_sub(ants.groom_clock[row], 1u);
  }

  const TilePos tile = ant_tile(ants, row);
  const auto material = tile_at(w.site.tiles, tile.x, tile.y);
  const bool underground = tile.y >= UNDERGROUND_FIRST_ROW && material && is_open(*material);

  uint32_t& rest = ants.rest_ticks[row];
  float& energy = ants.energy[row];
  if (underground && rest == 0 && is_unwell(ants, row)) rest = REST_TICKS;
  if (rest > 0) {
    rest -= 1;
    energy = nan_min(1.0f, energy + REST_GAIN);
  } else if (energy < EXHAUSTED_BELOW) {
    rest = REST_TICKS;
  } else {
    energy = nan_max(0.0f, energy - (underground ? TIRE_UNDERGROUND : TIRE_ABOVE));
  }

  if (is_flooded(w.site, tile)) {
    float& health = ants.health[row];
    if (turn.p == 0) health = nan_max(0.0f, health - FLOOD_DRAIN);
    if (health > FLOOD_ESCAPE_HEALTH) {
      if (const auto step = flood_escape_step(w, tile, w.tick_scratch.ant_search)) {
        // The escape is a scramble, not a step: the heading is left as it was.
        ants.position[row] = tile_centre(step->x, step->y);
        ants.behaviour_state[row] = BehaviourState::Wander;
        ants.dig_target[row] = std::nullopt;
        ants.groom_target[row] = std::nullopt;
        rest = 0;
      }
    }
  }

  // The rest of the update reads the tile the ant stood on before any escape.
  if (turn.p == 0) update_condition(turn, row, tile, underground);
}

}  // namespace velmora::sim
