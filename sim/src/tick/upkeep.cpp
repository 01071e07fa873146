/*
 * Closes a colony's tick: brood is moved off overfull tiles, granary crossings are logged, and the
 * ants' steps are folded into lifetime records. The post_step overloads form a chain: the first
 * counts open regions, the second refreshes the position buffers and walks the ants, and the last
 * updates the records and logs extinctions. World::tick enters at the second with a count it
 * already holds. The chain must run once per tick, because walking the ants adds their steps to
 * running totals.
 */
#include "tick/upkeep.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "ground/open_regions.h"
#include "ground/surplus_relief.h"
#include "numeric.h"
#include "tick/tick_phases.h"
#include "world/world.h"

namespace velmora::sim {

namespace {

// Adds the whole part of `b` to `total` (saturating) and returns the fraction left.
float carry_whole_tiles(float b, uint64_t& total) {
  // With 0.9 carried over and 1.25 tiles walked, b is 2.15: total gains 2 and about 0.15 is
  // carried on.
  const float whole = std::floor(b);
  total = sat_add(total, sat_cast<uint64_t>(whole));
  return b - whole;
}

}  // namespace

void World::spread_crowded_brood() {
  // Water is no bar here: the flood rescue has its own pass.
  const ReliefGround ground{site.tiles, {}, map_width, map_height};
  // Only brood tiles are handed over as a crowd, so ants on a tile do not count towards
  // BROOD_PER_TILE.
  move_surplus(ground, SurplusRule{BROOD_PER_TILE, SurplusKeeps::LastMet}, tick_scratch.relief,
               [&](auto&& visit) { visit(TileCrowd{brood.tile}); });
}

void World::check_granary(uint32_t granary_at_start) {
  const uint32_t capacity = granary_capacity(*this);
  EventPayload payload;
  payload.colony = colony_id;
  // Both events mark a crossing between the tick's start and now, so a granary that stays full or
  // stays empty logs nothing further.
  if (granary_at_start < capacity && granary >= capacity) {
    push_event(events, site.tick, WorldEventKind::GranaryFull, nest_entrance.x, nest_entrance.y,
               payload);
  } else if (granary_at_start != 0 && granary == 0) {
    push_event(events, site.tick, WorldEventKind::GranaryEmpty, nest_entrance.x, nest_entrance.y,
               payload);
  }
}

void World::grow_scratch() {
  const size_t n = ants.size();
  // Ant j owns entries 2j (x) and 2j + 1 (y), so both buffers must follow the ant count, shrinking
  // as well as growing.
  current_positions.resize(2 * n, 0.0f);
  previous_positions.resize(2 * n, 0.0f);
  for (size_t j = 0; j < n; ++j) {
    current_positions[2 * j] = ants.position[j].x;
    current_positions[2 * j + 1] = ants.position[j].y;
    previous_positions[2 * j] = ants.previous_position[j].x;
    previous_positions[2 * j + 1] = ants.previous_position[j].y;
  }
}

void World::post_step(bool had_ants, bool extinct_now) {
  post_step(had_ants, extinct_now, count_open_regions(site.tiles, tick_scratch.regions));
}

void World::post_step(bool had_ants, bool extinct_now, size_t open_regions) {
  grow_scratch();
  uint64_t deposited = 0;
  for (uint8_t d : site.corpses.deposited) deposited += d != 0 ? 1 : 0;
  post_step(had_ants, extinct_now, open_regions, record_ant_steps(), deposited);
}

float walk_ant(AntStore& a, size_t row) {
  const Vec2f p = a.position[row], q = a.previous_position[row];
  const float dx = p.x - q.x, dy = p.y - q.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  a.distance_remainder[row] =
      carry_whole_tiles(d * 0.125f + a.distance_remainder[row], a.distance_walked[row]);
  return d;
}

AntStepRecord World::record_ant_steps(std::vector<uint32_t>* changed) {
  AntStepRecord r;
  // A stale handle's row may belong to another ant, so without a live queen every step counts as a
  // worker's.
  const bool queen_alive = ants.is_live(queen);
  for (size_t j = 0; j < ants.size(); ++j) {
    const uint32_t remainder_before = std::bit_cast<uint32_t>(ants.distance_remainder[j]);
    const uint64_t walked_before = ants.distance_walked[j];
    const float d = walk_ant(ants, j);
    // Both values are compared because a step of exactly one tile raises the walked count and can
    // leave the remainder as it was.
    if (changed != nullptr &&
        (std::bit_cast<uint32_t>(ants.distance_remainder[j]) != remainder_before ||
         ants.distance_walked[j] != walked_before)) {
      changed->push_back(static_cast<uint32_t>(j));
    }
    if (queen_alive && queen.row == j) {
      r.queen_sum += d;
    } else {
      r.worker_sum += d;
    }
    const float y = ants.position[j].y;
    r.deepest_row = std::max(r.deepest_row, sat_cast<uint16_t>(fclamp(y * 0.125f, 0.0f, 65535.0f)));
    r.oldest_age = std::max(r.oldest_age, ants.age[j]);
  }
  return r;
}

void World::post_step(bool had_ants, bool extinct_now, size_t open_regions,
                      const AntStepRecord& steps, uint64_t deposited) {
  // The tiles stay as they are until the milestones below, which take this count.
  most_open_regions = std::max<uint64_t>(most_open_regions, open_regions);
  largest_midden = std::max(largest_midden, deposited);
  const uint64_t predators = site.predators.size();
  // Only a rise counts: going from 3 predators to 1 adds nothing, and going back to 2 adds one.
  // The last count must therefore be stored on falls too.
  if (predators > last_predator_count) {
    predators_seen = sat_add(predators_seen, predators - last_predator_count);
  }
  last_predator_count = predators;

  deepest_row = std::max(deepest_row, steps.deepest_row);
  oldest_death_age = std::max(oldest_death_age, steps.oldest_age);
  worker_distance_remainder =
      carry_whole_tiles(worker_distance_remainder + steps.worker_sum * 0.125f, worker_distance);
  queen_distance_remainder =
      carry_whole_tiles(queen_distance_remainder + steps.queen_sum * 0.125f, queen_distance);
  largest_population = std::max(largest_population,
                                static_cast<uint32_t>(std::min<size_t>(ants.size(), UINT32_MAX)));

  check_milestones(*this, open_regions);

  // had_ants limits this to the tick in which the last ant goes; a colony already empty at the
  // start logs nothing.
  if (had_ants && ants.empty()) {
    EventPayload payload;
    payload.colony = colony_id;
    push_event(events, site.tick, WorldEventKind::ColonyExtinct, nest_entrance.x, nest_entrance.y,
               payload);
  }
  if (extinct_now) {
    push_event(events, site.tick, WorldEventKind::EcosystemExtinct, nest_entrance.x,
               nest_entrance.y);
  }
}

}  // namespace velmora::sim
