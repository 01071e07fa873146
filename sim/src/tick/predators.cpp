// The predators of a colony world: soldiers near a predator wound or kill it, a new predator may
// arrive every third day, and each predator ages, leaves, flees or hunts the ants out on the
// surface.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "ants/movement.h"
#include "numeric.h"
#include "tick/deaths.h"
#include "tick/predator_rules.h"
#include "tick/tick_phases.h"
#include "world/pheromone.h"

namespace velmora::sim {

namespace {

// Laid on the predator's own cell once per strike, through a deposit that is capped.
constexpr float ATTACK_ALARM = 8.0f;

EventPayload predator_payload(const PredatorStore& p, size_t i, DeathCause cause) {
  return predator_event_payload(p.id[i], p.kind[i], cause);
}

// `nearest` is set exactly when `count` is above zero; the beetle's flight relies on this when it
// dereferences it.
struct Guards {
  uint32_t count = 0;
  std::optional<size_t> nearest;
};

Guards guards_near(const AntStore& ants, TilePos at) {
  Guards g;
  int32_t nearest_distance = 0;
  for (size_t r = 0; r < ants.size(); ++r) {
    if (!is_guarding_soldier(ants, r, at.x, at.y)) continue;
    ++g.count;
    const int32_t d = tile_distance(ant_tile(ants, r), at);
    // Strictly closer, so of guards equally near the lowest row is kept.
    if (!g.nearest || d < nearest_distance) {
      g.nearest = r;
      nearest_distance = d;
    }
  }
  return g;
}

// The index moves on only past a predator that survives; after a removal the same index is
// examined again, since another predator may now stand there. With six guards k is 4: a predator
// of 5 hp is left with 1 and falls on the next tick it is guarded. As k < hp is tested first, the
// unsigned subtraction cannot wrap.
void defend(World& w) {
  PredatorStore& p = w.site.predators;
  AntStore& ants = w.ants;
  size_t i = 0;
  while (i < p.size()) {
    const TilePos at = p.tile[i];
    const uint32_t n = guards_near(ants, at).count;
    if (n == 0) {
      ++i;
      continue;
    }
    const uint32_t k = std::min(n, PREDATOR_MAX_STRIKERS);
    if (k < p.hp[i]) {
      p.hp[i] -= k;
      ++i;
      continue;
    }
    w.site.corpses.add(at.x, at.y, std::nullopt);
    // Built before the removal, while index i still names this predator.
    const EventPayload e = predator_payload(p, i, DeathCause::SoldierDefense);
    p.remove(i);
    // Every guard in reach is credited, even beyond the four whose blows count.
    for (size_t r = 0; r < ants.size(); ++r) {
      if (is_guarding_soldier(ants, r, at.x, at.y)) {
        ants.predator_assists[r] = sat_inc(ants.predator_assists[r]);
      }
    }
    w.predators_killed = sat_inc(w.predators_killed);
    push_event(w.events, w.site.tick, WorldEventKind::PredatorKilled, at.x, at.y, e);
  }
}

// Rain is tested before darkness, so a rainy night brings a beetle. In winter only a dry, lit hour
// gets through, and then without the minimum of ants out.
void arrive(World& w) {
  SharedSite& site = w.site;
  const bool winter = site.clock.is_winter();
  uint32_t out = 0;
  for (size_t r = 0; r < w.ants.size(); ++r) out += is_out_on_surface(w.ants.position[r]) ? 1u : 0u;

  PredatorKind kind;
  if (site.current_weather() == Weather::Rain) {
    if (winter) return;
    kind = PredatorKind::GroundBeetle;
  } else if (site.clock.sunlight(site.raining != 0) <= 0.0f) {
    if (winter) return;
    kind = PredatorKind::WolfSpider;
  } else {
    kind = PredatorKind::GreenWoodpecker;
  }
  if (!winter && out < PREDATOR_ARRIVAL_MIN_ANTS_OUT) return;

  // The draw is taken even when no column turns out to have a surface row.
  const auto r = static_cast<uint32_t>(w.rng.next_u64());
  // Signed arithmetic lets the sum fall below zero before the clamp: an entrance at column 10 with
  // a draw of 0 gives -45, hence column 0. The inner max keeps the clamp's bounds in order for a
  // map of width 0.
  const int32_t x = std::clamp(
      int32_t{w.nest_entrance.x} + int32_t(r % PREDATOR_ARRIVAL_SPREAD) - PREDATOR_ARRIVAL_OFFSET,
      0, std::max(int32_t{w.map_width} - 1, 0));
  const auto at = predator_landing(site.tiles, static_cast<uint32_t>(x), w.map_width);
  if (!at) return;
  const uint32_t id = site.predators.add(at->x, at->y, kind);
  push_event(w.events, site.tick, WorldEventKind::PredatorArrived, at->x, at->y,
             predator_event_payload(id, kind, DeathCause::None));
}

// One column along, onto that column's surface (the row kept where the column has none). A step
// past the live map's last column is not taken: the predator keeps its column.
void step_to_column(const World& w, TilePos& t, int32_t column) {
  const int32_t last = std::max(int32_t{w.map_width} - 1, 0);
  // The column is set first because the surface row is looked up for the new one.
  t.x = static_cast<uint16_t>(std::clamp(column, 0, last));
  if (const auto y = surface_row(w.site.tiles, t.x)) t.y = *y;
}

// When the columns are equal the result is `from`, and the step then only settles the row on the
// surface.
int32_t toward(int32_t from, int32_t to) {
  return to > from ? from + 1 : (to < from ? from - 1 : from);
}

std::optional<size_t> nearest_prey(const World& w, TilePos at) {
  const AntStore& ants = w.ants;
  std::optional<size_t> best;
  int32_t best_distance = 0;
  for (size_t r = 0; r < ants.size(); ++r) {
    if (ants.handle[r] == w.queen || !is_out_on_surface(ants.position[r])) continue;
    const int32_t d = tile_distance(ant_tile(ants, r), at);
    if (!best || d < best_distance) {
      best = r;
      best_distance = d;
    }
  }
  return best;
}

// `target` is a row, good only until die(), which moves the last ant into the freed row. The tile
// and payload are therefore read beforehand. Health of 1.0 falls to 0.45, then to 0; fmax also
// turns a NaN into 0.
void attack(World& w, size_t i, size_t target) {
  PredatorStore& p = w.site.predators;
  AntStore& ants = w.ants;
  ants.health[target] = std::fmax(ants.health[target] - PREDATOR_ATTACK_DAMAGE, 0.0f);
  const TilePos at = p.tile[i];
  const size_t cell =
      tile_index(std::min<uint32_t>(at.x, MAP_WIDTH - 1), std::min<uint32_t>(at.y, MAP_HEIGHT - 1));
  if (cell < w.alarm.values.size()) w.alarm.values.deposit_capped(cell, ATTACK_ALARM);
  w.predator_attacks = sat_inc(w.predator_attacks);
  ants.alarm_deposits[target] = sat_inc(ants.alarm_deposits[target]);

  const TilePos t = ant_tile(ants, target);
  EventPayload e = predator_payload(p, i, DeathCause::PredatorAttack);
  e.colony = ants.colony[target];
  e.ant = ants.handle[target];
  e.ant_colony = ants.colony[target];
  e.ant_role = to_byte(ants.role[target]);
  push_event(w.events, w.site.tick, WorldEventKind::PredatorAttacked, t.x, t.y, e);
  if (ants.health[target] <= HEALTH_FLOOR) {
    // The death procedure counts the death itself.
    die(w, w.site, target, DeathCause::PredatorAttack, t, e);
    w.ants_killed_by_predators = sat_inc(w.ants_killed_by_predators);
  }
}

void update_predators(World& w) {
  PredatorStore& p = w.site.predators;
  size_t i = 0;
  while (i < p.size()) {
    p.age[i] = sat_inc(p.age[i]);
    // Worked out afresh each tick from the present tile and light. A wolf spider on ground of load
    // 0.5 may stay 3,000 ticks, or 3,750 in full darkness, so one aged 3,200 leaves as soon as the
    // light returns.
    if (p.age[i] >= predator_lifespan(w.site, p.kind[i], p.tile[i])) {
      const TilePos at = p.tile[i];
      push_event(w.events, w.site.tick, WorldEventKind::PredatorDeparted, at.x, at.y,
                 predator_payload(p, i, DeathCause::PredatorLifespan));
      p.remove(i);
      continue;
    }
    const Guards guards = guards_near(w.ants, p.tile[i]);
    // A fleeing beetle neither strikes nor hunts this tick; with a single guard near it hunts as
    // usual.
    if (p.kind[i] == PredatorKind::GroundBeetle && guards.count >= BEETLE_FLEES_FROM) {
      // Away from the nearest guard's column.
      const int32_t x = p.tile[i].x;
      const int32_t gx = ant_tile(w.ants, *guards.nearest).x;
      step_to_column(w, p.tile[i], gx < x ? x + 1 : (gx > x ? x - 1 : x));
      ++i;
      continue;
    }
    const auto target = nearest_prey(w, p.tile[i]);
    if (target) {
      const TilePos t = ant_tile(w.ants, *target);
      // Both age and distance must fit: at age 601 an ant one tile off is struck, at age 602 the
      // predator only steps towards its column.
      if (predator_strikes(p.age[i], tile_distance(t, p.tile[i]))) {
        attack(w, i, *target);
      } else {
        step_to_column(w, p.tile[i], toward(p.tile[i].x, t.x));
      }
    }
    ++i;
  }
}

}  // namespace

// Defence runs first, so a newcomer is not wounded on the tick it lands, though it is aged and may
// act in it. A predator killed here can also leave the site empty for an arrival in the same tick.
void run_predator_block(World& w) {
  defend(w);
  const uint64_t p = w.site.tick % w.site.pace();
  if (p == 0 && w.site.clock.tick % PREDATOR_ARRIVAL_PERIOD_STEPS == 0 && w.site.predators.empty())
    arrive(w);
  update_predators(w);
}

}  // namespace velmora::sim
