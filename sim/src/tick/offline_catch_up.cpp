// Time away replayed for a colony alone on its site, in whole hours: the environment's hour, the
// colony's coarse hours, and in the last hour the food the foragers would have brought in.

#include <algorithm>
#include <cmath>

#include "ground/open_regions.h"
#include "numeric.h"
#include "tick/offline.h"
#include "tick/upkeep.h"
#include "world/colony_events.h"

namespace velmora::sim {
namespace {

constexpr double MS_PER_MINUTE = 60'000.0;
constexpr uint32_t MAX_HOURS_FAST = 12;
constexpr uint32_t MAX_HOURS = 8'784;

bool some_larva_unfed(const BroodStore& b) {
  const size_t rows = std::min(b.stage.size(), b.fed.size());
  for (size_t i = 0; i < rows; ++i) {
    if (b.stage[i] == BroodStage::Larva && b.fed[i] == 0) return true;
  }
  return false;
}

// All the hours' foraging at once: what the site's food can meet of the foragers' demand goes
// into the granary, up to its capacity. Returns the units taken from the site.
uint32_t deliver_food(World& w, uint32_t hours) {
  const uint64_t foragers =
      static_cast<uint64_t>(std::count(w.ants.role.begin(), w.ants.role.end(), AntRole::Forager));
  const uint64_t want = uint64_t{OFFLINE_UNITS_PER_FORAGER_HOUR} * foragers * hours;
  const uint32_t demand = static_cast<uint32_t>(std::min<uint64_t>(want, UINT32_MAX));
  const std::vector<ConsumptionRecord> taken =
      w.site.food.consume(demand, some_larva_unfed(w.brood));

  uint32_t delivered = 0;
  for (const ConsumptionRecord& r : taken) delivered = sat_add(delivered, uint32_t{r.taken});
  // A granary already above its capacity keeps what it has; the surplus brought in is lost.
  w.granary = std::min(std::max(granary_capacity(w), w.granary), sat_add(w.granary, delivered));
  w.food_delivered_total = sat_add(w.food_delivered_total, uint64_t{delivered});

  for (const ConsumptionRecord& r : taken) {
    EventPayload p;
    p.colony = w.colony_id;
    p.item = r.id;
    p.value = r.taken;
    p.value2 = r.remaining;
    push_event(w.events, w.site.tick, WorldEventKind::FoodHarvested, r.tile.x, r.tile.y, p);
  }
  if (delivered != 0) {
    EventPayload p;
    p.colony = w.colony_id;
    p.value = delivered;
    push_event(w.events, w.site.tick, WorldEventKind::FoodDelivered, w.nest_entrance.x,
               w.nest_entrance.y, p);
  }
  return delivered;
}

}  // namespace

uint32_t offline_hours(double elapsed_ms, uint64_t pace) {
  const double hours = std::floor(elapsed_ms / (static_cast<double>(pace) * MS_PER_MINUTE));
  return std::min(sat_cast<uint32_t>(hours), pace < 2 ? MAX_HOURS_FAST : MAX_HOURS);
}

OfflineReport World::catch_up_offline(double elapsed_ms, OfflineGridWork grids) {
  if (!std::isfinite(elapsed_ms) || !(elapsed_ms > 0.0)) return {};
  const uint32_t hours = offline_hours(elapsed_ms, site.pace());
  if (hours == 0) return {};

  // Hour by hour every hour does all its work; otherwise work an hour would leave unchanged is
  // passed over. Nothing in an offline hour changes a tile, so one count of the open regions
  // serves every hour.
  const bool plain = grids == OfflineGridWork::HourByHour;
  OfflineFieldRest field_rest;
  OfflineAnts lazy;
  OfflineFieldRest* const fields_kept = plain ? nullptr : &field_rest;
  OfflineAnts* const ants_kept = plain ? nullptr : &lazy;
  const size_t open_regions = plain ? 0 : count_open_regions(site.tiles, tick_scratch.regions);

  OfflineReport report;
  for (uint32_t h = 1; h <= hours; ++h) {
    const size_t ants_at_start = ants.size();
    const uint32_t granary_at_start = granary;
    const Weather weather_before = site.current_weather();
    const Season season_before = site.clock.season();
    site.offline_hour(ants.position, ants.behaviour_state, offline_settle_hours(h, hours, grids),
                      fields_kept);
    push_weather_season_events(*this, site.tick, weather_before, site.current_weather(),
                               season_before, site.clock.season());

    const OfflineBroodHour brood_hour = offline_hour_brood(*this, ants_kept, h == 1);
    report.eggs_laid = sat_add(report.eggs_laid, brood_hour.eggs_laid);
    report.workers_emerged = sat_add(report.workers_emerged, brood_hour.workers_emerged);
    report.ant_deaths = sat_add(report.ant_deaths, offline_deaths(*this, ants_kept, ants_at_start));
    if (!plain && !lazy.current) field_rest.inputs_changed();
    if (h == hours) report.food_delivered = deliver_food(*this, hours);

    check_granary(granary_at_start);
    const bool had_ants = ants_at_start != 0;
    const bool extinct_now = had_ants && ants.empty();
    if (plain) {
      post_step(had_ants, extinct_now);
    } else {
      offline_post_step(*this, ants_kept, had_ants, extinct_now, open_regions);
    }
  }
  offline_ants_done(*this, ants_kept);
  report.elapsed_ms = sat_cast<uint64_t>(elapsed_ms);
  report.hours = hours;
  return report;
}

}  // namespace velmora::sim
