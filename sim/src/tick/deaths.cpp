// Corpse ageing, the death test and the death procedure.

#include "tick/deaths.h"

#include <algorithm>

#include "numeric.h"
#include "tick/tick_phases.h"

namespace velmora::sim {

namespace {

constexpr uint32_t STARVATION_LIMIT_TICKS = 7'200;
constexpr uint32_t DEHYDRATION_LIMIT_TICKS = 4'800;

// Why the ant at `row` dies now, or none while it lives on.
std::optional<DeathCause> cause_of_death(const AntStore& a, size_t row, const SharedSite& site) {
  if (a.age[row] > a.lifespan[row]) return DeathCause::OldAge;
  if (a.starving_ticks[row] >= STARVATION_LIMIT_TICKS) return DeathCause::Starvation;
  if (a.dehydrated_ticks[row] >= DEHYDRATION_LIMIT_TICKS) return DeathCause::Dehydration;
  if (a.health[row] > HEALTH_FLOOR) return std::nullopt;
  if (is_flooded(site, tile_of(a.position[row]))) return DeathCause::Flooding;
  return DeathCause::HealthFailure;
}

}  // namespace

void die(Colony& colony, SharedSite& site, size_t row, DeathCause cause, TilePos tile,
         const std::optional<EventPayload>& attack) {
  AntStore& a = colony.ants;
  if (row >= a.size()) return;
  CorpseStore& corpses = site.corpses;
  if (const auto carried = a.carrying_corpse[row]; carried && *carried < corpses.size()) {
    corpses.sync_columns();
    const size_t c = static_cast<size_t>(*carried);
    corpses.tile[c] = tile;
    if (c < corpses.deposited.size()) corpses.deposited[c] = 0;
    corpses.carried[c] = 0;
  }
  corpses.add(tile.x, tile.y, a.colony[row]);
  colony.oldest_death_age = std::max(colony.oldest_death_age, a.age[row]);

  const AntHandle handle = a.handle[row];
  EventPayload payload;
  if (attack) {
    payload = *attack;
  } else {
    payload.ant = handle;
    payload.ant_colony = a.colony[row];
    payload.ant_role = to_byte(a.role[row]);
    payload.cause = cause;
  }
  // The row itself is removed, not whatever row a saved handle column names, so the death test
  // that re-examines this row always moves on.
  a.despawn(AntHandle{static_cast<uint32_t>(row), a.id[row]});

  const WorldEventKind kind =
      handle == colony.queen ? WorldEventKind::QueenDied : WorldEventKind::AntDied;
  if (attack)
    push_event(colony.events, site.tick, WorldEventKind::PredatorKilledAnt, tile.x, tile.y,
               payload);
  push_event(colony.events, site.tick, kind, tile.x, tile.y, payload);
  colony.deaths = sat_inc(colony.deaths);
}

void age_corpses(World& w) {
  CorpseStore& corpses = w.site.corpses;
  corpses.sync_columns();
  for (uint32_t& age : corpses.age) age = sat_inc(age);
}

void run_death_test(World& w) {
  AntStore& a = w.ants;
  // A death moves the last ant into the freed row, so the same row is examined again.
  size_t row = 0;
  while (row < a.size()) {
    const auto cause = cause_of_death(a, row, w.site);
    if (!cause) {
      ++row;
      continue;
    }
    die(w, w.site, row, *cause, tile_of(a.position[row]));
  }
}

}  // namespace velmora::sim
