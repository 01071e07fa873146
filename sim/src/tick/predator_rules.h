#pragma once
// The rules every predator pass keeps alike: when and where a predator lands, how long it stays,
// which ants it can reach and how hard it strikes. A colony world ticked alone and a shared site
// run their own passes, which order and draw differently; both take these from here.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/enums.h"
#include "core/tiles.h"
#include "numeric.h"
#include "site/site.h"
#include "stores/ant_store.h"
#include "stores/world_events.h"

namespace velmora::sim {

// Arrivals are considered on clock steps that are a multiple of this: every third day.
inline constexpr uint64_t PREDATOR_ARRIVAL_PERIOD_STEPS = 43'200;
// Outside winter a predator comes only when this many ants are out on the surface.
inline constexpr uint32_t PREDATOR_ARRIVAL_MIN_ANTS_OUT = 4;
// An arrival lands within 55 columns either side of a nest entrance: the draw mod 111, less 55.
inline constexpr uint32_t PREDATOR_ARRIVAL_SPREAD = 111;
inline constexpr int32_t PREDATOR_ARRIVAL_OFFSET = 55;
// No more than this many guards wound a predator in one tick.
inline constexpr uint32_t PREDATOR_MAX_STRIKERS = 4;
// A ground beetle turns from this many guards.
inline constexpr uint32_t BEETLE_FLEES_FROM = 2;
// How long a predator stays; a wolf spider stays longer (predator_lifespan).
inline constexpr uint32_t PREDATOR_LIFESPAN_TICKS = 2'400;
// A predator strikes on ages 1, 601, 1,201, ..., at a target closer than PREDATOR_REACH.
inline constexpr uint32_t PREDATOR_ATTACK_EVERY = 600;
inline constexpr int32_t PREDATOR_REACH = 2;
inline constexpr float PREDATOR_ATTACK_DAMAGE = 0.55f;

// An ant at this position is out on the surface, where predators hunt: the low 16 bits of its
// truncated tile row (NaN and negatives 0) are one of the exposed rows.
inline bool is_out_on_surface(Vec2f position) {
  const uint32_t y = sat_cast<uint32_t>(position.y * 0.125f);
  return (y & 0xFFFFu) < EXPOSED_ROWS;
}

// Whether a predator of this age strikes now a target this many tiles away (Chebyshev).
inline bool predator_strikes(uint32_t age, int32_t distance) {
  return age % PREDATOR_ATTACK_EVERY == 1 && distance < PREDATOR_REACH;
}

// A guard: a soldier of health at least 0.6 whose tile is within one tile of (x, y) in both
// directions. Guards wound and kill predators, and drive ground beetles off.
inline bool is_guarding_soldier(const AntStore& ants, size_t row, uint16_t x, uint16_t y) {
  if (row >= ants.role.size() || row >= ants.health.size()) return false;
  if (ants.role[row] != AntRole::Soldier || !(ants.health[row] >= 0.6f)) return false;
  const TilePos t = tile_of(ants.position[row]);
  const int dx = int{t.x} - int{x}, dy = int{t.y} - int{y};
  return dx > -2 && dx < 2 && dy > -2 && dy < 2;
}

// Where an arrival aimed at column x of a live map `width` columns wide lands: on the surface row
// of column x, else of the nearest column that has one, trying x - 1, x + 1, x - 2, x + 2, ...
// (columns outside 0..width-1 skipped). None when no column has a surface row.
std::optional<TilePos> predator_landing(Tiles tiles, uint32_t x, uint32_t width);

// How long a predator of this kind standing at `at` stays. A wolf spider stays longer on rich
// ground, by up to half again with the organic load (0 off the grid), and in the dark, by up to
// a quarter more on a moonless night; the others stay PREDATOR_LIFESPAN_TICKS.
uint32_t predator_lifespan(const SharedSite& site, PredatorKind kind, TilePos at);

// The payload naming a predator in its events.
EventPayload predator_event_payload(uint32_t id, PredatorKind kind, DeathCause cause);

}  // namespace velmora::sim
