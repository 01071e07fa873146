// The coarse hours of a colony during a catch-up: the brood's hour (ageing, laying, feeding and
// six hundred development steps) and the ants' hour (old age only).

#include "tick/offline.h"

#include <algorithm>
#include <cstdlib>

#include "numeric.h"
#include "tick/brood_development.h"
#include "tick/deaths.h"
#include "tick/laying.h"
#include "tick/upkeep.h"
#include "world/heaters.h"

namespace velmora::sim {
namespace {

// Away from the colony nobody brings in food or checks the granary, so the queen lays at the
// plain base rate.
constexpr uint32_t OFFLINE_RATE = 8;
constexpr uint32_t OFFLINE_RATE_WITH_TRAIT = 9;

uint32_t lay_offline(World& w, const HeaterWarmth& heaters) {
  const TilePos site{w.queen_laying.x, w.queen_laying.y};
  const LayingParams params{
      .temperature_c = w.temperature_without_surroundings(site.x, site.y, heaters),
      .population = static_cast<uint32_t>(std::min<size_t>(w.ants.size(), UINT32_MAX)),
      .capacity = colony_capacity(w),
      .rate_whole =
          (w.colony_traits & TRAIT_FASTER_LAYING) != 0 ? OFFLINE_RATE_WITH_TRAIT : OFFLINE_RATE,
      .rate_fraction = 0.0f,
      .u = laying_u(w.colony_id, w.site.tick),
      .breeding = breeding_condition(w)};
  const uint32_t eggs = queen_lay_eggs(w.queen_laying, w.brood, w.granary,
                                       w.reproductive_accumulator, params, w.colony_id);
  w.eggs_laid_total = sat_add(w.eggs_laid_total, uint64_t{eggs});
  return eggs;
}

// With workers about every larva is fed; a queen on her own feeds the nearest few, in row order.
void feed_larvae(World& w, bool queen_alive) {
  BroodStore& b = w.brood;
  const size_t rows = std::min({b.size(), b.stage.size(), b.fed.size()});
  std::fill(b.fed.begin(), b.fed.end(), uint8_t{0});
  const size_t workers = w.ants.size() - (queen_alive ? 1 : 0);
  if (workers > 0) {
    for (size_t i = 0; i < rows; ++i) {
      if (b.stage[i] == BroodStage::Larva) b.fed[i] = 1;
    }
    return;
  }
  if (!queen_alive) return;
  const TilePos site{w.queen_laying.x, w.queen_laying.y};
  uint32_t fed = 0;
  for (size_t i = 0; i < rows && fed < LARVAE_FED_BY_QUEEN; ++i) {
    if (b.stage[i] != BroodStage::Larva || b.fed[i] != 0) continue;
    const int32_t dx = int32_t{b.tile[i].x} - int32_t{site.x};
    const int32_t dy = int32_t{b.tile[i].y} - int32_t{site.y};
    if (std::max(std::abs(dx), std::abs(dy)) > QUEEN_FEEDING_REACH) continue;
    b.fed[i] = 1;
    ++fed;
  }
}

}  // namespace

OfflineBroodHour offline_hour_brood(World& w, OfflineAnts* ants, bool first_hour) {
  offline_ageing(w, ants);

  OfflineBroodHour hour;
  // Nothing in the hour places or removes an upgrade: one sync serves it.
  const HeaterWarmth& heaters = first_hour ? heater_warmth(w) : heater_warmth_unchanged(w);
  const bool queen_alive = w.ants.is_live(w.queen);
  if (queen_alive) hour.eggs_laid = lay_offline(w, heaters);
  w.brood.sync_columns();
  feed_larvae(w, queen_alive);
  if (!w.site.clock.is_winter()) {
    hour.workers_emerged = develop_brood_offline(w, OFFLINE_HOUR_STEPS, heaters);
  }
  return hour;
}

uint32_t offline_hour_ants(World& w) {
  AntStore& a = w.ants;
  uint32_t deaths = 0;
  // A death moves the last ant into the freed row, so the same row is examined again.
  size_t row = 0;
  while (row < a.size()) {
    if (a.age[row] <= a.lifespan[row]) {
      ++row;
      continue;
    }
    die(w, w.site, row, DeathCause::OldAge, tile_of(a.position[row]));
    deaths = sat_inc(deaths);
  }
  return deaths;
}

}  // namespace velmora::sim
