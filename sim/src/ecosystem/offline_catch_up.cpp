// Time away replayed for every colony of a shared site, in whole hours: the environment once an
// hour for all, each colony's coarse hour, and at the end the site's surface food shared out
// among the colonies' foragers.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ecosystem/ecosystem.h"
#include "ecosystem/lending.h"
#include "ground/open_regions.h"
#include "numeric.h"
#include "tick/offline.h"
#include "tick/upkeep.h"
#include "world/colony_events.h"

namespace velmora::sim {
namespace {

EventPayload colony_payload(uint32_t id) {
  EventPayload p;
  p.colony = id;
  return p;
}

// The food on the site, eaten in the usual order up to what the foragers of every colony ask
// for over the hours, shared in proportion to what each asked; the units that rounding leaves
// go one at a time to colonies still short, starting at a place the site tick picks.
void share_out_food(Ecosystem& eco, uint32_t hours, uint32_t active_id, OfflineReport& report) {
  SharedSite& site = eco.site;
  std::vector<Colony>& list = eco.colonies;
  const size_t n = list.size();
  std::vector<uint32_t> demand(n, 0), share(n, 0);
  uint64_t total = 0;
  bool protein_first = false;
  for (size_t k = 0; k < n; ++k) {
    const AntStore& ants = list[k].ants;
    const uint64_t foragers =
        static_cast<uint64_t>(std::count(ants.role.begin(), ants.role.end(), AntRole::Forager));
    demand[k] = sat_u32(uint64_t{OFFLINE_UNITS_PER_FORAGER_HOUR} * hours * foragers);
    total += demand[k];
    const BroodStore& brood = list[k].brood;
    for (size_t i = 0; i < brood.size() && i < brood.fed.size(); ++i) {
      if (brood.stage[i] == BroodStage::Larva && (brood.fed[i] & 1) == 0) protein_first = true;
    }
  }
  const std::vector<ConsumptionRecord> consumed = site.food.consume(sat_u32(total), protein_first);
  uint32_t taken = 0;
  for (const ConsumptionRecord& r : consumed) taken = sat_add(taken, uint32_t{r.taken});

  if (total != 0 && taken != 0) {
    uint64_t given = 0;
    for (size_t k = 0; k < n; ++k) {
      share[k] =
          static_cast<uint32_t>(std::min<uint64_t>(demand[k], uint64_t{taken} * demand[k] / total));
      given += share[k];
    }
    uint64_t leftover = taken > given ? taken - given : 0;
    const size_t start = static_cast<size_t>(site.tick % n);
    for (size_t v = 0; v < n && leftover > 0; ++v) {
      const size_t k = (start + v) % n;
      if (share[k] < demand[k]) {
        ++share[k];
        --leftover;
      }
    }
  }

  // One harvest cursor across the colonies: each colony's events name the items its share
  // came from, continuing where the previous colony's share ended.
  size_t item = 0;
  uint32_t handed = 0;
  for (size_t k = 0; k < n; ++k) {
    Colony& c = list[k];
    const std::optional<uint32_t> queen_age =
        c.ants.is_live(c.queen) ? std::optional<uint32_t>(c.ants.age[c.queen.row]) : std::nullopt;
    const uint32_t capacity = granary_capacity_for(queen_age);
    c.granary = std::min(sat_add(c.granary, share[k]), std::max(capacity, c.granary));
    c.food_delivered_total = sat_add(c.food_delivered_total, uint64_t{share[k]});
    if (c.colony_id == active_id) report.food_delivered = share[k];

    uint32_t uncovered = share[k];
    while (uncovered > 0 && item < consumed.size()) {
      const ConsumptionRecord& r = consumed[item];
      const uint32_t portion = std::min<uint32_t>(r.taken - handed, uncovered);
      const uint32_t after = handed + portion;
      EventPayload p = colony_payload(c.colony_id);
      p.item = r.id;
      p.value = portion;
      p.value2 = uint32_t{r.remaining} + (r.taken - after);
      push_event(c.events, site.tick, WorldEventKind::FoodHarvested, r.tile.x, r.tile.y, p);
      uncovered -= portion;
      if (after >= r.taken) {
        ++item;
        handed = 0;
      } else {
        handed = after;
      }
    }
    if (share[k] > 0) {
      EventPayload p = colony_payload(c.colony_id);
      p.value = share[k];
      push_event(c.events, site.tick, WorldEventKind::FoodDelivered, c.nest_entrance.x,
                 c.nest_entrance.y, p);
    }
  }
}

}  // namespace

std::pair<World, OfflineReport> Ecosystem::catch_up_offline(EcosystemSession& session, World world,
                                                            double elapsed_ms,
                                                            OfflineGridWork grids) {
  if (!std::isfinite(elapsed_ms) || !(elapsed_ms > 0.0)) return {std::move(world), {}};
  const uint32_t hours = offline_hours(elapsed_ms, world.site.pace());
  if (hours == 0) return {std::move(world), {}};

  const uint32_t active_id = world.colony_id;
  Ecosystem eco = take_session(session, std::move(world));
  sort_by_colony_id(eco.colonies);

  // Hour by hour every hour does all its work; otherwise work an hour would leave unchanged is
  // passed over. Nothing in an offline hour changes a tile or the list of colonies, so one count
  // of the open regions and one ant record per colony serve every hour.
  const bool plain = grids == OfflineGridWork::HourByHour;
  OfflineFieldRest field_rest;
  OfflineFieldRest* const fields_kept = plain ? nullptr : &field_rest;
  std::vector<OfflineAnts> lazy(plain ? 0 : eco.colonies.size());
  const size_t open_regions =
      plain ? 0 : count_open_regions(eco.site.tiles, eco.scratch.tick.regions);
  bool gathered = false;

  OfflineReport report;
  report.elapsed_ms = sat_cast<uint64_t>(elapsed_ms);
  for (uint32_t h = 1; h <= hours; ++h) {
    const auto has_ants = [](const Colony& c) { return !c.ants.empty(); };
    const bool had_any = std::any_of(eco.colonies.begin(), eco.colonies.end(), has_ants);
    EcosystemScratch& scratch = eco.scratch;
    note_starts(scratch, eco.colonies);

    SharedSite& s = eco.site;
    const Weather w0 = s.current_weather();
    const Season s0 = s.clock.season();
    // The gathered ants stand as they were while no colony's ants changed.
    if (!gathered) gather_ants(scratch, eco.colonies);
    gathered = !plain;
    s.offline_hour(scratch.positions, scratch.states, offline_settle_hours(h, hours, grids),
                   fields_kept);
    push_weather_season_events(eco.colonies, s.tick, w0, s.current_weather(), s0, s.clock.season());

    bool changed = false;
    for (size_t k = 0; k < eco.colonies.size(); ++k) {
      OfflineAnts* const ants_kept = plain ? nullptr : &lazy[k];
      with_site_lent(eco, eco.colonies[k], [&](World& w) {
        const size_t rows_before = w.ants.size();
        const OfflineBroodHour brood = offline_hour_brood(w, ants_kept, h == 1);
        const uint32_t deaths = offline_deaths(w, ants_kept, rows_before);
        if (w.colony_id == active_id) {
          report.eggs_laid = sat_add(report.eggs_laid, brood.eggs_laid);
          report.workers_emerged = sat_add(report.workers_emerged, brood.workers_emerged);
          report.ant_deaths = sat_add(report.ant_deaths, deaths);
        }
      });
      changed = changed || (ants_kept != nullptr && !ants_kept->current);
    }
    // A death on the shared site may add or move corpses that every colony's records count.
    if (changed) {
      field_rest.inputs_changed();
      gathered = false;
      for (OfflineAnts& l : lazy) l.current = false;
    }
    if (h == hours) share_out_food(eco, hours, active_id, report);

    const bool none_now = std::none_of(eco.colonies.begin(), eco.colonies.end(), has_ants);
    std::vector<ColonyStart> starts = std::move(eco.scratch.starts);
    if (plain) {
      eco = finish_colonies(std::move(eco), starts, had_any && none_now);
    } else {
      eco = finish_colonies(std::move(eco), starts, had_any && none_now, open_regions, lazy);
    }
    eco.scratch.starts = std::move(starts);
  }
  for (size_t k = 0; k < lazy.size(); ++k) offline_ants_done(eco.colonies[k], &lazy[k]);

  World restored = restore_active(session, std::move(eco), active_id);
  report.hours = hours;
  return {std::move(restored), report};
}

}  // namespace velmora::sim
