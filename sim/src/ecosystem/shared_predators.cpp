// The predators of a shared site: one pass for all colonies. A predator may arrive near a nest
// drawn at random; the guards of every colony defend together; it ages, departs at the end of
// its life, and otherwise hunts the nearest surface ant of any colony.

#include <algorithm>
#include <optional>
#include <utility>

#include "ants/movement.h"
#include "ecosystem/ecosystem.h"
#include "ecosystem/soldiers_near.h"
#include "numeric.h"
#include "tick/deaths.h"
#include "tick/predator_rules.h"

namespace velmora::sim {
namespace {

constexpr uint64_t ARRIVAL_KEY = 0xBADC0DEFADEBEEFull;

void tell_every_colony(Ecosystem& eco, WorldEventKind kind, TilePos at, const EventPayload& p) {
  for (Colony& c : eco.colonies) push_event(c.events, eco.site.tick, kind, at.x, at.y, p);
}

// A predator comes only on a multiple of the arrival period, to a site without predators and
// outside winter. An empty list is turned away too, because the code below takes list.front() and
// a remainder by list.size().
void arrive(Ecosystem& eco) {
  SharedSite& site = eco.site;
  const std::vector<Colony>& list = eco.colonies;
  if (site.clock.tick % PREDATOR_ARRIVAL_PERIOD_STEPS != 0 || !site.predators.empty() ||
      list.empty() || site.clock.is_winter()) {
    return;
  }
  // The ants out are added up across colonies, so several small parties can reach the minimum
  // together.
  uint32_t out = 0;
  for (const Colony& c : list) {
    for (const Vec2f& p : c.ants.position) out += is_out_on_surface(p) ? 1u : 0u;
    if (out >= PREDATOR_ARRIVAL_MIN_ANTS_OUT) break;
  }
  if (out < PREDATOR_ARRIVAL_MIN_ANTS_OUT) return;

  const auto r1 = static_cast<uint32_t>(site.keyed_random(ARRIVAL_KEY, 1));
  const auto r0 = static_cast<uint32_t>(site.keyed_random(ARRIVAL_KEY, 0));
  const Colony& near = list[r0 % list.size()];
  const uint32_t w = list.front().map_width;
  // At width 0 the upper bound below would be -1, under the lower bound 0, which std::clamp does
  // not allow.
  if (w == 0) return;
  // Signed 64-bit sums let a column left of the map go negative and be clamped: entrance 3, a
  // remainder of 0 and an offset of, say, 10 give -7, hence column 0.
  const int64_t x = std::clamp(
      int64_t{near.nest_entrance.x} + r1 % PREDATOR_ARRIVAL_SPREAD - PREDATOR_ARRIVAL_OFFSET,
      int64_t{0}, int64_t{w} - 1);
  const std::optional<TilePos> at = predator_landing(site.tiles, static_cast<uint32_t>(x), w);
  if (!at) return;

  // Rain is tested before sunlight, so a rainy day brings the beetle; the spider is left for dry
  // hours without sun.
  PredatorKind kind = PredatorKind::WolfSpider;
  if (site.current_weather() == Weather::Rain) {
    kind = PredatorKind::GroundBeetle;
  } else if (site.clock.sunlight(site.raining != 0) > 0.0f) {
    kind = PredatorKind::GreenWoodpecker;
  }
  const uint32_t id = site.predators.add(at->x, at->y, kind);
  tell_every_colony(eco, WorldEventKind::PredatorArrived, *at,
                    predator_event_payload(id, kind, DeathCause::None));
}

void attack(Ecosystem& eco, size_t predator, size_t colony, size_t row) {
  SharedSite& site = eco.site;
  Colony& c = eco.colonies[colony];
  AntStore& ants = c.ants;
  const TilePos at = site.predators.tile[predator];
  const TilePos t = tile_of(ants.position[row]);
  ants.health[row] = std::max(ants.health[row] - PREDATOR_ATTACK_DAMAGE, 0.0f);
  // The alarm goes up at the predator's tile, while the event below carries the ant's. The sum is
  // capped at one mark, so repeated attacks do not pile up in a cell.
  if (in_grid(at.x, at.y)) {
    const size_t cell = tile_index(at.x, at.y);
    c.alarm.values.set(cell, std::min(c.alarm.values[cell] + ALARM_MARK, ALARM_MARK));
  }
  c.predator_attacks = sat_inc(c.predator_attacks);
  ants.alarm_deposits[row] = sat_inc(ants.alarm_deposits[row]);

  EventPayload p = predator_event_payload(
      site.predators.id[predator], site.predators.kind[predator], DeathCause::PredatorAttack);
  // The ant's handle, colony and role are read before die, since a dying ant's row can be taken by
  // the colony's last ant.
  p.colony = ants.colony[row];
  p.ant = ants.handle[row];
  p.ant_colony = ants.colony[row];
  p.ant_role = to_byte(ants.role[row]);
  push_event(c.events, site.tick, WorldEventKind::PredatorAttacked, t.x, t.y, p);
  if (ants.health[row] <= HEALTH_FLOOR) die(c, site, row, DeathCause::PredatorAttack, t, p);
}

// The guards of every colony near the predator at row i, in list and row order. Their number,
// saturating.
uint32_t gather_guards(Ecosystem& eco, TilePos at) {
  // The list serves one predator at a time. Its row numbers hold only until an ant dies, so it is
  // rebuilt before killed_by_guards or the beetle's flight reads it.
  std::vector<EcosystemScratch::Guard>& guards = eco.scratch.guards;
  guards.clear();
  uint32_t s = 0;
  auto near = soldiers_near(
      std::span<const Colony>(eco.colonies),
      [](const Colony& c) -> const AntStore& { return c.ants; }, at.x, at.y);
  while (const auto group = near.next()) {
    // The rows are a view that the next step of near overwrites, so they are copied here.
    for (const uint32_t row : group->rows) {
      guards.push_back({static_cast<uint32_t>(group->colony_index), row});
    }
    s = sat_add(s, static_cast<uint32_t>(std::min<size_t>(group->rows.size(), UINT32_MAX)));
  }
  return s;
}

void killed_by_guards(Ecosystem& eco, size_t i) {
  SharedSite& site = eco.site;
  // Tile, id and kind are copied first because the event needs them after the predator's row is
  // gone.
  const TilePos at = site.predators.tile[i];
  const uint32_t id = site.predators.id[i];
  const PredatorKind kind = site.predators.kind[i];
  site.corpses.add(at.x, at.y, std::nullopt);
  site.predators.remove(i);
  const std::vector<EcosystemScratch::Guard>& guards = eco.scratch.guards;
  // Guards from colonies 0, 0 and 2 earn three assists, and one kill each for colonies 0 and 2.
  for (size_t g = 0; g < guards.size(); ++g) {
    Colony& c = eco.colonies[guards[g].colony_index];
    c.ants.predator_assists[guards[g].row] = sat_inc(c.ants.predator_assists[guards[g].row]);
    // Guards come grouped by colony: the colony's kill counts once.
    if (g == 0 || guards[g - 1].colony_index != guards[g].colony_index) {
      c.predators_killed = sat_inc(c.predators_killed);
    }
  }
  tell_every_colony(eco, WorldEventKind::PredatorKilled, at,
                    predator_event_payload(id, kind, DeathCause::SoldierDefense));
}

// A column one step from px towards `towards`, inside 0..w-1, with its surface row, or the
// predator's own row where the column has none.
TilePos step_towards(const SharedSite& site, TilePos at, uint32_t towards, uint32_t w) {
  uint32_t x = at.x;
  // At most one branch moves x. From column 10, towards 0 gives 9, UINT32_MAX gives 11 if the map
  // reaches that far, and 10 stays.
  if (towards < x) x -= 1;
  if (towards > x && x + 1 < w) x += 1;
  const auto row = surface_row(site.tiles, x);
  return {static_cast<uint16_t>(x), row ? *row : at.y};
}

}  // namespace

// A newcomer from arrive is handled in the same pass. For each predator the guards strike first,
// then it ages, and a survivor spends its turn on one thing: flight, attack or a step.
void run_shared_predators(Ecosystem& eco) {
  arrive(eco);
  SharedSite& site = eco.site;
  PredatorStore& predators = site.predators;
  const uint32_t w = eco.colonies.empty() ? MAP_WIDTH : eco.colonies.front().map_width;
  size_t i = 0;
  // Removal leaves i where it is, because another predator may now stand in that row; the other
  // paths advance it.
  while (i < predators.size()) {
    const TilePos at = predators.tile[i];
    const uint32_t s = gather_guards(eco, at);
    bool pressed = false;
    if (s > 0) {
      const uint32_t m = std::min(s, PREDATOR_MAX_STRIKERS);
      // Each striker takes one hp, and testing before subtracting keeps hp from passing below
      // zero: with m at 2, hp 3 falls to 1 and the next such pass kills.
      if (predators.hp[i] <= m) {
        killed_by_guards(eco, i);
        continue;
      }
      predators.hp[i] -= m;
      pressed = s >= BEETLE_FLEES_FROM;
    }
    predators.age[i] = sat_inc(predators.age[i]);
    const PredatorKind kind = predators.kind[i];
    if (predators.age[i] >= predator_lifespan(site, kind, at)) {
      const uint32_t id = predators.id[i];
      predators.remove(i);
      tell_every_colony(eco, WorldEventKind::PredatorDeparted, at,
                        predator_event_payload(id, kind, DeathCause::PredatorLifespan));
      continue;
    }

    if (pressed && kind == PredatorKind::GroundBeetle) {
      // It flees from the leftmost guard; at the last live column it holds its ground.
      uint32_t sx = UINT32_MAX;
      for (const auto& g : eco.scratch.guards) {
        sx = std::min<uint32_t>(sx, tile_of(eco.colonies[g.colony_index].ants.position[g.row]).x);
      }
      // With the beetle in column 10, a leftmost guard at 9 turns it right, one at 11 turns it
      // left, and one at 10 keeps it in its column.
      const uint32_t away = sx > at.x ? 0 : sx < at.x ? UINT32_MAX : at.x;
      predators.tile[i] = step_towards(site, at, away, w);
      ++i;
      continue;
    }

    // The nearest surface ant that is not a queen; the first found keeps a tie.
    std::optional<std::pair<size_t, size_t>> target;
    uint32_t best = UINT32_MAX;
    TilePos target_tile;
    for (size_t c = 0; c < eco.colonies.size(); ++c) {
      const Colony& col = eco.colonies[c];
      for (size_t r = 0; r < col.ants.size(); ++r) {
        const TilePos t = tile_of(col.ants.position[r]);
        if (!is_out_on_surface(col.ants.position[r]) || col.ants.handle[r] == col.queen) continue;
        const auto d = static_cast<uint32_t>(tile_distance(at, t));
        if (d < best) {
          best = d;
          target = {c, r};
          target_tile = t;
        }
      }
    }
    if (target) {
      // The age tested is the one already raised in this pass.
      if (predator_strikes(predators.age[i], static_cast<int32_t>(best))) {
        attack(eco, i, target->first, target->second);
      } else {
        predators.tile[i] = step_towards(site, at, target_tile.x, w);
      }
    }
    ++i;
  }
}

}  // namespace velmora::sim
