// The queen's hour: she feeds the larvae around her and lays, as fast as food per head, the
// granary's fullness against the colony's needs, her reserve, the warmth of the laying site and
// the room left under the colony's capacity allow.

#include "tick/laying.h"

#include <algorithm>
#include <cmath>

#include "numeric.h"
#include "tick/tick_phases.h"
#include "tick/upkeep.h"
#include "world/heaters.h"

namespace velmora::sim {

namespace {

constexpr uint32_t BASE_COLONY_CAPACITY = 200;
// Each head wants this many food units in store for laying at the full rate.
constexpr uint64_t FOOD_PER_HEAD = 20;
// The granary a colony below 200 should hold, and per 200 heads beyond.
constexpr uint64_t GRANARY_TARGET_PER_200 = 9'999;
// Small colonies are spared the fullness and famine checks.
constexpr uint32_t SMALL_COLONY = 34;
// The rate floor of a nearly empty granary.
constexpr float FULLNESS_FLOOR = 0.005f;
constexpr float FAMINE_FACTOR = 0.005f;
// Eggs an hour at best; the trait of value 1 adds one.
constexpr float BASE_RATE = 8.0f;
constexpr float BASE_RATE_WITH_TRAIT = 9.0f;
// At or below this the rate counts as zero and laying pauses.
constexpr float RATE_EPSILON = FLOAT_EPSILON;

constexpr uint64_t BREEDING_FROM_YEAR = 2;
constexpr uint32_t BREEDING_GRANARY = 200;

// Below this the reserve is refilled from the granary; at or below it nothing is laid.
constexpr float RESERVE_LOW = 0.1f;
constexpr float RESERVE_PER_HOUR = 0.01f;
// Thousandths of a reproductive egg per egg laid while breeding.
constexpr int64_t REPRODUCTIVE_SHARE = 100;

float temperature_suitability(float t) {
  if (t <= 10.0f || t >= 35.0f) return 0.0f;
  if (t < 24.0f) return (t - 10.0f) / 14.0f;
  if (t <= 28.0f) return 1.0f;
  return (35.0f - t) / 7.0f;
}

// The fullness factor's steep rise: v^50 as (v^2)^5, then that to the fifth, each power by
// repeated multiplication.
float pow50(float v) {
  const float s = v * v;
  const float f = s * s * s * s * s;
  return f * f * f * f * f;
}

// The mean of both boldness values while blended eggs are left (counting one down), else the
// queen's own.
float blended_base(QueenLayingState& s) {
  if (s.blended_eggs_left == 0) return s.queen_boldness;
  --s.blended_eggs_left;
  return (s.queen_boldness + s.blend_boldness) * 0.5f;
}

void lay_egg(QueenLayingState& s, BroodStore& brood, bool alate, bool male, float base,
             uint32_t colony_id) {
  const float boldness = egg_boldness(s.egg_counter, s.lineage, base);
  brood.add(s.x, s.y, alate, male, boldness, static_cast<int32_t>(s.lineage), colony_id);
}

}  // namespace

float laying_u(uint32_t colony_id, uint64_t site_tick) {
  uint64_t z = (uint64_t{colony_id} << 32) ^ site_tick ^ GOLDEN_GAMMA;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<float>(z >> 40) * 0x1p-24f;
}

uint32_t colony_capacity_for(std::optional<uint32_t> queen_age) {
  return BASE_COLONY_CAPACITY + queen_maturity(queen_age);
}

uint32_t colony_capacity(const World& w) {
  if (!w.ants.is_live(w.queen)) return colony_capacity_for(std::nullopt);
  return colony_capacity_for(w.ants.age[w.queen.row]);
}

bool breeding_condition(const World& w) {
  const SimClock& clock = w.site.clock;
  if (clock.is_winter()) return false;
  if (clock.season() != Season::Summer) return false;
  if (clock.tick / STEPS_PER_SANDBOX_YEAR < BREEDING_FROM_YEAR) return false;
  if (w.ants.size() < uint64_t{colony_capacity(w)} * 4 / 5) return false;
  return w.granary >= BREEDING_GRANARY;
}

float egg_boldness(uint64_t egg_number, uint32_t lineage, float base) {
  uint64_t h = egg_number ^ (uint64_t{lineage} << 32);
  h ^= h >> 12;
  h ^= h << 25;
  const uint32_t j = static_cast<uint32_t>((h >> 27) ^ h) % 41;
  return fclamp((static_cast<float>(j) / 1000.0f + -0.02f) + base, 0.0f, 1.0f);
}

uint32_t queen_lay_eggs(QueenLayingState& s, BroodStore& brood, uint32_t& granary,
                        int32_t& accumulator, const LayingParams& p, uint32_t colony_id) {
  float r = s.reserve;
  if (r < RESERVE_LOW && granary > 0) {
    granary -= 1;
    s.reserve = 1.0f;
    r = 1.0f;
  }
  const float d = r >= RESERVE_LOW ? std::min(2.0f * r, 1.0f) : 0.0f;
  s.laying_drive = d;

  uint32_t laid = 0;
  if (r > RESERVE_LOW) {
    const float o = temperature_suitability(p.temperature_c);
    const float f =
        std::min(std::max(p.rate_fraction, 0.0f), 1.0f) + static_cast<float>(p.rate_whole);
    const float room_for_brood =
        std::min(std::max(1.0f - static_cast<float>(brood.size()) /
                                     static_cast<float>(std::max(p.population, 12u)),
                          0.0f),
                 1.0f);
    const float room_in_colony =
        1.0f - static_cast<float>(p.population) / static_cast<float>(std::max(p.capacity, 1u));
    const float e = std::max(room_in_colony * ((f * d) * o) * room_for_brood, 0.0f);
    const uint32_t n = sat_cast<uint32_t>(std::floor(std::min(std::max(p.u, 0.0f), 0.999999f) + e));

    uint32_t k = 0;
    if (n > 0 && p.breeding) {
      const int64_t a = int64_t{n} * REPRODUCTIVE_SHARE + accumulator;
      accumulator = static_cast<int32_t>(a % 1000);
      // Only a whole thousandth lays; a saved accumulator below 0 lays none rather than wrap.
      k = a >= 1000 ? static_cast<uint32_t>(std::min<int64_t>(a / 1000, UINT32_MAX)) : 0;
      for (uint32_t i = 0; i < k; ++i) {
        s.egg_counter = sat_inc(s.egg_counter);
        const uint8_t caste = s.alternate_caste;
        s.alternate_caste = caste == 0 ? 1 : 0;
        // Males always take the queen's own boldness and spend none of the blend.
        const float base = caste == 1 ? s.queen_boldness : blended_base(s);
        lay_egg(s, brood, true, caste == 1, base, colony_id);
      }
    }
    for (uint32_t i = k; i < n; ++i) {
      s.egg_counter = sat_inc(s.egg_counter);
      lay_egg(s, brood, false, false, blended_base(s), colony_id);
    }
    laid = std::max(n, k);
  }
  s.reserve = std::max(r - RESERVE_PER_HOUR, 0.0f);
  return laid;
}

float laying_base_rate(uint32_t granary, uint32_t granary_last_hour, uint32_t population,
                       uint32_t capacity, uint32_t colony_traits) {
  const uint64_t want = FOOD_PER_HEAD * population;
  const float food_per_head =
      want == 0 ? 1.0f
                : std::min(static_cast<float>(granary) /
                               static_cast<float>(std::min<uint64_t>(want, UINT32_MAX)),
                           1.0f);
  const uint64_t target = population < BASE_COLONY_CAPACITY
                              ? GRANARY_TARGET_PER_200
                              : uint64_t{std::min(population, capacity)} * GRANARY_TARGET_PER_200 /
                                    BASE_COLONY_CAPACITY;
  const uint64_t g = granary;
  float fullness = 1.0f, famine = 1.0f;
  if (population > SMALL_COLONY) {
    const uint64_t half = target / 2;
    if (g + 1 >= target) {
      fullness = 1.0f;
    } else if (g <= half) {
      fullness = FULLNESS_FLOOR;
    } else {
      const float v =
          std::min(static_cast<float>(g - half) / static_cast<float>(target - 1 - half), 1.0f);
      fullness = pow50(v) * 0.995f + FULLNESS_FLOOR;
    }
    // A granary below half its target and still falling is a famine.
    if (g < half && g < granary_last_hour) famine = FAMINE_FACTOR;
  }
  const float base = (colony_traits & TRAIT_FASTER_LAYING) != 0 ? BASE_RATE_WITH_TRAIT : BASE_RATE;
  return std::max(food_per_head * base * fullness * famine, 0.0f);
}

void queen_hour(World& w) {
  BroodStore& brood = w.brood;
  std::fill(brood.fed.begin(), brood.fed.end(), uint8_t{0});
  QueenLayingState& q = w.queen_laying;
  const bool queen_alive = w.ants.is_live(w.queen);
  if (queen_alive) {
    uint32_t fed = 0;
    for (size_t i = 0; i < brood.size() && i < brood.stage.size() && fed < LARVAE_FED_BY_QUEEN;
         ++i) {
      if (brood.stage[i] != BroodStage::Larva || brood.fed[i] != 0) continue;
      const int32_t dx = int32_t{brood.tile[i].x} - int32_t{q.x};
      const int32_t dy = int32_t{brood.tile[i].y} - int32_t{q.y};
      if (std::max(std::abs(dx), std::abs(dy)) > QUEEN_FEEDING_REACH) continue;
      brood.fed[i] = 1;
      ++fed;
    }
  }

  const float t = w.temperature_at(q.x, q.y, heater_warmth(w));
  const bool breeding = breeding_condition(w);

  uint64_t worker_brood = 0;
  for (uint8_t a : brood.alate) worker_brood += a == 0 ? 1 : 0;
  const uint32_t population =
      static_cast<uint32_t>(std::min<uint64_t>(w.ants.size() + worker_brood, UINT32_MAX));

  const uint32_t capacity = colony_capacity(w);
  const float rate =
      laying_base_rate(w.granary, w.granary_last_hour, population, capacity, w.colony_traits);
  w.granary_last_hour = w.granary;
  const float whole = std::floor(rate);

  const TilePos site{q.x, q.y};
  if (rate <= RATE_EPSILON) {
    if (w.laying_paused == 0 && w.laying_pause_logged == 0) {
      w.laying_pause_logged = 1;
      push_event(w.events, w.site.tick, WorldEventKind::QueenLayingPaused, site.x, site.y);
    }
    if (w.laying_paused == 0) {
      w.laying_paused = 1;
      w.laying_resume_logged = 0;
    }
  } else {
    if (w.laying_paused != 0 && w.laying_resume_logged == 0) {
      w.laying_resume_logged = 1;
      push_event(w.events, w.site.tick, WorldEventKind::QueenLayingResumed, site.x, site.y);
    }
    if (w.laying_paused != 0) {
      w.laying_paused = 0;
      w.laying_pause_logged = 0;
    }
  }

  const LayingParams params{.temperature_c = t,
                            .population = population,
                            .capacity = capacity,
                            .rate_whole = sat_cast<uint32_t>(whole),
                            .rate_fraction = rate - whole,
                            .u = laying_u(w.colony_id, w.site.tick),
                            .breeding = breeding};
  const uint32_t eggs =
      queen_lay_eggs(q, brood, w.granary, w.reproductive_accumulator, params, w.colony_id);
  w.eggs_laid_total = sat_add(w.eggs_laid_total, uint64_t{eggs});
}

}  // namespace velmora::sim
