// One tick of a shared site: the scheduler, the step of a site with one colony, and the step of
// a site with several colonies (or none), which runs the site's own work once for all of them
// and each colony's own tick in turn on the same site.

#include <algorithm>
#include <optional>
#include <utility>

#include "ecosystem/ecosystem.h"
#include "ecosystem/lending.h"
#include "fatal.h"
#include "numeric.h"
#include "tick/colony_upkeep.h"
#include "world/colony_events.h"

namespace velmora::sim {
namespace {

// Honeydew grows back by two units an hour up to what a fresh item holds.
constexpr uint16_t HONEYDEW_FULL = 12;
constexpr uint16_t HONEYDEW_GROWTH = 2;

// Corpses age, food claims lapse, and the carried flags follow the carriers of every colony.
void refresh_site_indexes(SharedSite& site, const std::vector<Colony>& list) {
  CorpseStore& corpses = site.corpses;
  corpses.sync_columns();
  for (uint32_t& age : corpses.age) age = sat_inc(age);
  site.food.sync_columns();
  std::fill(site.food.claimant.begin(), site.food.claimant.end(), std::nullopt);
  corpses.sync_columns();
  std::fill(corpses.carried.begin(), corpses.carried.end(), uint8_t{0});
  for (const Colony& c : list) {
    for (const auto& row : c.ants.carrying_corpse) {
      if (row && *row < corpses.carried.size()) corpses.carried[static_cast<size_t>(*row)] = 1;
    }
  }
}

// Each colony's foreign trail: the other colonies' trail grids added in list order onto zeros.
// Each colony's grid from the last step is refilled in place, over the runs of its rows and of
// the trails only.
void sum_foreign_trails(std::vector<Colony>& list, std::vector<const PheromoneCells*>& others) {
  for (size_t k = 0; k < list.size(); ++k) {
    others.clear();
    for (size_t m = 0; m < list.size(); ++m) {
      if (m != k) others.push_back(&list[m].trail.values);
    }
    if (!list[k].foreign_trail) list[k].foreign_trail.emplace();
    list[k].foreign_trail->become_sum_of(others);
  }
}

void hourly_surface_food(Ecosystem& eco) {
  SharedSite& site = eco.site;
  EcosystemScratch& scratch = eco.scratch;
  scratch.nests.clear();
  for (const Colony& c : eco.colonies) scratch.nests.push_back(c.nest_entrance);
  const SurfaceFoodReport report =
      spawn_surface_food(site, scratch.nests, eco.colonies.front().map_width);
  for (Colony& c : eco.colonies) {
    push_event(c.events, site.tick, WorldEventKind::AmbientFoodCycle, c.nest_entrance.x,
               c.nest_entrance.y,
               ambient_food_cycle_payload(c.colony_id, report, site.food.size()));
  }

  FoodStore& food = site.food;
  food.sync_columns();
  scratch.honeydew.clear();
  for (size_t i = 0; i < food.size(); ++i) {
    if (food.kind[i] != ItemKind::Honeydew || food.units[i] >= HONEYDEW_FULL) continue;
    const uint16_t old = food.units[i];
    const auto grown = static_cast<uint16_t>(
        old < HONEYDEW_FULL - HONEYDEW_GROWTH ? old + HONEYDEW_GROWTH : HONEYDEW_FULL);
    food.units[i] = grown;
    scratch.honeydew.push_back({food.id[i], food.tile[i], uint32_t{grown} - old, grown});
  }
  for (const auto& g : scratch.honeydew) {
    for (Colony& c : eco.colonies) {
      EventPayload p;
      p.colony = c.colony_id;
      p.item = g.id;
      p.value = g.gain;
      p.value2 = g.units;
      push_event(c.events, site.tick, WorldEventKind::HoneydewProduced, g.tile.x, g.tile.y, p);
    }
  }
}

Ecosystem step_empty_site(Ecosystem eco) {
  SharedSite& site = eco.site;
  site.field_step({}, {});
  refresh_site_indexes(site, eco.colonies);
  if (site.is_calendar_step()) site.hourly_weather();
  site.tick = sat_inc(site.tick);
  eco.rival_contacts = 0;
  return eco;
}

Ecosystem step_single(Ecosystem eco) {
  SharedSite& site = eco.site;
  Colony& only = eco.colonies.front();
  // The environment and the notices come before anything the colony's tick does, its tile
  // commands included.
  const Weather w0 = site.current_weather();
  const Season s0 = site.clock.season();
  site.field_step(only.ants.position, only.ants.behaviour_state);
  push_weather_season_events(only, site.tick, w0, site.current_weather(), s0, site.clock.season());

  with_site_lent(eco, only, [](World& w) { w.tick(/*owns_clock=*/false, /*owns_site=*/true); });

  if (eco.site.is_calendar_step()) eco.site.hourly_weather();
  eco.site.tick = sat_inc(eco.site.tick);
  Ecosystem::prune_site_entities(eco);
  Ecosystem::sort_colonies(eco);
  return eco;
}

// The scheduler's two paths; it always has a step to give.
std::optional<Ecosystem> schedule(Ecosystem eco) {
  if (eco.colonies.size() == 1) return step_single(std::move(eco));
  return Ecosystem::step_multi(std::move(eco));
}

}  // namespace

Ecosystem Ecosystem::step(Ecosystem ecosystem) {
  std::optional<Ecosystem> next = schedule(std::move(ecosystem));
  if (!next) fatal("internal error: entered unreachable code: ecosystem scheduler is total");
  return std::move(*next);
}

World Ecosystem::advance(EcosystemSession& session, World world) {
  const uint32_t active_id = world.colony_id;
  return restore_active(session, step(take_session(session, std::move(world))), active_id);
}

Ecosystem Ecosystem::step_multi(Ecosystem eco) {
  if (eco.colonies.empty()) return step_empty_site(std::move(eco));
  SharedSite& site = eco.site;
  std::vector<Colony>& list = eco.colonies;
  EcosystemScratch& scratch = eco.scratch;
  const bool calendar_step = site.is_calendar_step();

  if (list.size() >= 2) sort_by_colony_id(list);
  note_starts(scratch, list);
  gather_ants(scratch, list);

  const Weather w0 = site.current_weather();
  const Season s0 = site.clock.season();
  site.field_step(scratch.positions, scratch.states);
  push_weather_season_events(list, site.tick, w0, site.current_weather(), s0, site.clock.season());
  refresh_site_indexes(site, list);
  sum_foreign_trails(list, scratch.trails);

  // The colonies tick in id order rotated by the site tick, so no colony always goes first;
  // each sees the site as the colonies before it left it. The list itself stays in id order.
  const size_t n = list.size();
  const size_t first = static_cast<size_t>(site.tick % n);
  scratch.tick_order.clear();
  for (size_t k = 0; k < n; ++k) {
    Colony& c = list[(first + k) % n];
    scratch.tick_order.push_back(c.colony_id);
    with_site_lent(eco, c, [](World& w) { w.tick(/*owns_clock=*/false, /*owns_site=*/false); });
  }

  if (calendar_step && eco.site.clock.tick % STEPS_PER_HOUR == 0) hourly_surface_food(eco);

  eco.rival_contacts = 0;
  run_rival_contacts(eco);
  run_shared_predators(eco);
  prune_site_entities(eco);
  sort_colonies(eco);
  relieve_site_crowding(eco);
  if (calendar_step) eco.site.hourly_weather();
  eco.site.tick = sat_inc(eco.site.tick);

  const bool had_any = std::any_of(scratch.starts.begin(), scratch.starts.end(),
                                   [](const ColonyStart& s) { return s.had_ants != 0; });
  const bool none_now = std::all_of(eco.colonies.begin(), eco.colonies.end(),
                                    [](const Colony& c) { return c.ants.empty(); });
  // finish_colonies reads the marks while it owns the ecosystem.
  std::vector<ColonyStart> starts = std::move(scratch.starts);
  Ecosystem done = finish_colonies(std::move(eco), starts, had_any && none_now);
  done.scratch.starts = std::move(starts);
  return done;
}

}  // namespace velmora::sim
