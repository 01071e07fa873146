// The world tick: the one place a colony world advances, as a fixed sequence of named phases.
// The order is part of the behaviour: later phases see what earlier ones did in the same tick,
// and the colony generator is drawn in this order.

#include <algorithm>
#include <cassert>

#include "ants/ant_update.h"
#include "ground/open_regions.h"
#include "ground/relief.h"
#include "numeric.h"
#include "tick/tick_phases.h"
#include "world/colony_events.h"
#include "world/pheromone.h"
#include "world/world.h"

namespace velmora::sim {

namespace {

bool is_calendar_hour(const World& w, uint64_t p) {
  return p == 0 && w.site.clock.tick % STEPS_PER_HOUR == 0;
}
bool is_calendar_day(const World& w, uint64_t p) {
  return p == 0 && w.site.clock.tick % STEPS_PER_DAY == 0;
}

}  // namespace

void World::tick(bool owns_clock, bool owns_site) {
  // Every phase sees the same site tick; only the last phase advances it.
  const uint64_t p = site.tick % site.pace();
  const uint32_t granary_at_start = granary;
  const size_t ants_at_start = ants.size();

  drain_pending_tile_commands(*this);
  if (owns_site) refresh_claim_indexes(*this);
  if (owns_clock) step_environment_with_events(*this);
  rescue_brood_from_floods(*this);
  run_pheromone_phase(*this);
  // The calendar gates read the clock as the environment step left it.
  if (is_calendar_day(*this, p)) {
    allocate_labour(*this);
    spoil_granary(*this);
  }
  age_and_share_memories(*this);
  update_ants(*this, tick_scratch.ant_inputs);
  run_collapses(*this, tick_scratch.ant_inputs.tiles_changed);
  if (is_calendar_hour(*this, p)) {
    queen_hour(*this);
    colony_hour(*this);
    rebuild_navigation();
    if (owns_site) site_hour(*this);
  }
  if (owns_site) age_corpses(*this);
  run_death_test(*this);
  run_brood_block(*this);
  if (owns_site) {
    run_predator_block(*this);
    relieve_crowding(*this);
    spread_crowded_brood();
    check_granary(granary_at_start);
    // The ant update synced the ground mask and digs through it; a collapse that changes a tile
    // refills the navigation, which syncs it again; nothing later writes a tile. So the mask's
    // generation tells whether the open regions need counting again.
    post_step(ants_at_start != 0, ants_at_start != 0 && ants.empty(),
              count_open_regions(site.tiles, tick_scratch.ground, tick_scratch.regions));
  }
  if (owns_clock) advance_site_clock(*this);
  assert(check_shape().empty());
}

void drain_pending_tile_commands(World& w) {
  // The queue is emptied up front: a command that fails its checks is dropped, not retried.
  std::vector<PendingTileCommand> commands;
  commands.swap(w.pending_tile_commands);
  for (const PendingTileCommand& c : commands) {
    const bool on_map = c.x < w.map_width && c.y < w.map_height && in_grid(c.x, c.y);
    const size_t i = tile_index(c.x, c.y);
    switch (c.kind) {
      case TileCommandKind::PlaceFood:
        w.place_food(c.x, c.y, c.value == 1 ? ItemKind::FoodInsect : ItemKind::FoodSeed);
        break;
      case TileCommandKind::SetDigMark: {
        if (!on_map || i >= w.dig_marks.size() || i >= w.site.tiles.size()) break;
        if (!is_soil(w.site.tiles[i]) || w.dig_marks[i] != 0) break;
        w.dig_marks[i] = 1;
        w.dig_mark_count = sat_inc(w.dig_mark_count);
        break;
      }
      case TileCommandKind::ClearDigMark:
        if (!on_map || i >= w.dig_marks.size() || w.dig_marks[i] == 0) break;
        w.dig_marks[i] = 0;
        w.dig_mark_count = sat_sub(w.dig_mark_count, 1u);
        break;
      default:
        break;
    }
  }
  // Hand the emptied buffer back so the queue keeps its capacity.
  commands.clear();
  if (w.pending_tile_commands.empty()) w.pending_tile_commands.swap(commands);
}

void refresh_claim_indexes(World& w) {
  FoodStore& food = w.site.food;
  food.sync_columns();
  std::fill(food.claimant.begin(), food.claimant.end(), std::nullopt);
  CorpseStore& corpses = w.site.corpses;
  corpses.sync_columns();
  std::fill(corpses.carried.begin(), corpses.carried.end(), uint8_t{0});
  for (const auto& row : w.ants.carrying_corpse) {
    if (row && *row < corpses.carried.size()) corpses.carried[*row] = 1;
  }
}

void step_environment_with_events(World& w) {
  SharedSite& site = w.site;
  const Weather w0 = site.current_weather();
  const Season s0 = site.clock.season();
  site.field_step(w.ants.position, w.ants.behaviour_state);
  push_weather_season_events(w, site.tick, w0, site.current_weather(), s0, site.clock.season());
}

void rescue_brood_from_floods(World& w) {
  const ReliefGround ground{w.site.tiles, w.site.flood_flags, w.map_width, w.map_height};
  rescue_flooded_brood(ground, w.brood, w.tick_scratch.relief);
}

void relieve_crowding(World& w) {
  // Runs after the ant update and the collapses, which leave the ground mask describing the tiles
  // (see World::tick), so the search reads standability from it.
  assert(w.tick_scratch.ground.describes(w.site.tiles));
  const ReliefGround ground{w.site.tiles, w.site.flood_flags, w.map_width, w.map_height,
                            &w.tick_scratch.ground};
  relieve_crowded_ants(ground, w.ants, w.tick_scratch.relief);
}

void advance_site_clock(World& w) {
  SharedSite& site = w.site;
  if (site.is_calendar_step()) site.hourly_weather();
  site.tick = sat_inc(site.tick);
}

}  // namespace velmora::sim
