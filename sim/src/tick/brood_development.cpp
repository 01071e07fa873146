// The brood block of the tick: larvae lose condition in a poor environment, brood develops on
// calendar steps outside winter, finished pupae emerge as workers or alates, alates climb to the
// surface, and the nuptial flight carries them off when its countdown ends.

#include "tick/brood_development.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <span>

#include "ants/ant_turn.h"
#include "numeric.h"
#include "tick/tick_phases.h"
#include "world/heaters.h"

namespace velmora::sim {

namespace {

// Ticks of development each stage needs at real pacing; quickened pacing needs a fifth.
constexpr float EGG_TICKS = 240'480.0f;
constexpr float LARVA_TICKS = 146'880.0f;
constexpr float PUPA_TICKS = 208'800.0f;
constexpr float QUICKENED_PACING = 0.2f;

// A larva develops only while its condition holds at least this.
constexpr float LARVA_DEVELOPS_FROM = 0.25f;
constexpr float FED_RECOVERY = 0.00008f;
constexpr float UNFED_LOSS = 0.00004f;
constexpr float STRESS_LOSS = 0.00003f;

// Worker lifespans in days, before and after the colony's second winter.
constexpr float YOUNG_COLONY_DAYS = 434.35f;
constexpr float SEASONED_COLONY_DAYS = 309.23f;
constexpr uint32_t TRAIT_LONGER_LIFE = 2;
constexpr float TRAIT_LIFE_FACTOR = 1.1f;

// Alates climb a tile (8 eighths) a tick.
constexpr float CLIMB_PER_TICK = 8.0f;

uint64_t stage_threshold(float ticks, float pacing) {
  return std::max<uint64_t>(sat_cast<uint64_t>(ticks * pacing), 1);
}

// The development each stage needs at the world's pacing.
struct StageThresholds {
  uint64_t egg = 0, larva = 0, pupa = 0;
};

StageThresholds stage_thresholds(const World& w) {
  const float pacing = w.brood_pacing != 0 ? QUICKENED_PACING : 1.0f;
  return {stage_threshold(EGG_TICKS, pacing), stage_threshold(LARVA_TICKS, pacing),
          stage_threshold(PUPA_TICKS, pacing)};
}

// A larva's condition wears in cold or heat, foul air, dry soil and microbes.
void larval_condition_loss(World& w, const HeaterWarmth& heaters) {
  BroodStore& b = w.brood;
  const FieldGrids& f = w.site.fields;
  for (size_t i = 0; i < b.size() && i < b.condition.size(); ++i) {
    if (b.stage[i] != BroodStage::Larva) continue;
    const TilePos tile = b.tile[i];
    const float t = w.temperature_at(tile.x, tile.y, heaters);
    const float o = field_at(f.oxygen, tile);
    const float c = field_at(f.carbon_dioxide, tile);
    const float m = field_at(f.microbial_pressure, tile);
    const float moisture = field_at(w.site.moisture, tile);
    float s_t = 0.0f;
    if (t < 8.0f) {
      s_t = (8.0f - t) * 0.125f;
    } else if (t > 34.0f) {
      s_t = (t - 34.0f) * 0.125f;
    }
    const float o_term = std::max(0.3f - o, 0.0f) / 0.3f;
    const float c_term = std::max(c - 0.65f, 0.0f) / 0.35f;
    const float w_term = std::max(0.25f - moisture, 0.0f) * 4.0f * 0.6f;
    const float m_term = std::min(std::max(m, 0.0f), 1.0f);
    const float stress = (((o_term + c_term) + s_t) + w_term) + m_term;
    b.condition[i] = std::max(0.0f, b.condition[i] - STRESS_LOSS * std::min(stress, 1.0f));
  }
}

// How far an item develops in one step at the temperature of its tile.
uint32_t increment_at(const World& w, const HeaterWarmth& heaters, TilePos tile) {
  return sat_cast<uint32_t>(
      std::ceil(brood_temperature_factor(w.temperature_at(tile.x, tile.y, heaters))));
}

// Every item's increment by row, into `s.increments`. Nothing a development step changes moves
// a tile or a temperature, so they hold until the site's environment next changes or a row is
// removed.
void compute_increments(const World& w, const HeaterWarmth& heaters, ColonyLifeScratch& s) {
  const BroodStore& b = w.brood;
  s.increments.resize(b.size());
  for (size_t i = 0; i < b.size(); ++i) s.increments[i] = increment_at(w, heaters, b.tile[i]);
}

// One development step of every item, each by `increment_of(row)`. Items that finish their
// pupa stage are listed in `emergences` and their rows removed afterwards.
template <typename IncrementOf>
void develop(World& w, ColonyLifeScratch& s, IncrementOf increment_of) {
  BroodStore& b = w.brood;
  b.sync_columns();
  const StageThresholds th = stage_thresholds(w);

  uint64_t hatched = 0, pupated = 0;
  s.emerged_rows.clear();
  for (size_t i = 0; i < b.size(); ++i) {
    const uint32_t inc = increment_of(i);
    uint32_t& dev = b.development[i];
    const auto reaches = [&](uint64_t threshold) { return uint64_t{dev} + inc >= threshold; };
    switch (b.stage[i]) {
      case BroodStage::Egg:
        if (reaches(th.egg)) {
          b.stage[i] = BroodStage::Larva;
          dev = 0;
          ++hatched;
        } else {
          dev = sat_add(dev, inc);
        }
        break;
      case BroodStage::Larva:
        if (b.fed[i] != 0) {
          b.condition[i] = std::min(b.condition[i] + FED_RECOVERY, 1.0f);
          b.care_debt[i] = sat_sub(b.care_debt[i], 1u);
        } else {
          b.condition[i] = std::max(b.condition[i] - UNFED_LOSS, 0.0f);
          b.care_debt[i] = sat_inc(b.care_debt[i]);
        }
        if (b.fed[i] != 1 || !(b.condition[i] >= LARVA_DEVELOPS_FROM)) break;
        if (reaches(th.larva)) {
          b.stage[i] = BroodStage::Pupa;
          dev = 0;
          ++pupated;
        } else {
          dev = sat_add(dev, inc);
        }
        break;
      default:
        if (reaches(th.pupa)) {
          s.emergences.push_back(Emergence{b.tile[i], b.boldness[i], b.lineage[i], b.colony[i],
                                           b.alate[i], b.caste[i]});
          s.emerged_rows.push_back(static_cast<uint32_t>(i));
        } else {
          dev = sat_add(dev, inc);
        }
        break;
    }
  }
  // The last noted row first: a removal moves the last row into the hole, which never holds a
  // row still waiting to be removed.
  for (auto r = s.emerged_rows.rbegin(); r != s.emerged_rows.rend(); ++r) b.remove(*r);
  w.eggs_hatched = sat_add(w.eggs_hatched, hatched);
  w.larvae_pupated = sat_add(w.larvae_pupated, pupated);
}

// Returns the workers that emerged.
uint32_t emerge(World& w, std::span<const Emergence> emergences) {
  uint32_t workers = 0;
  for (const Emergence& e : emergences) {
    const Vec2f at = tile_centre(e.tile.x, e.tile.y);
    if (e.alate != 0) {
      w.alates_reared = sat_inc(w.alates_reared);
      w.alates.add(at.x, at.y, static_cast<AlateCaste>(e.caste), e.boldness, e.lineage);
      continue;
    }
    w.workers_eclosed = sat_inc(w.workers_eclosed);
    workers = sat_inc(workers);
    add_eclosion_site(w.eclosion_sites, e.tile);
    const uint32_t lifespan = worker_lifespan(w);
    const AntHandle ant = w.ants.spawn(at.x, at.y, AntRole::Nurse, BehaviourState::Idle, 0,
                                       lifespan, {e.boldness, e.lineage, e.colony});
    EventPayload payload;
    payload.ant = ant;
    payload.ant_colony = e.colony;
    payload.ant_role = to_byte(AntRole::Nurse);
    payload.cause = DeathCause::Eclosion;
    push_event(w.events, w.site.tick, WorldEventKind::WorkerEclosed, e.tile.x, e.tile.y, payload);
  }
  return workers;
}

// One item as a stretch of development steps without an emergence sees it. Its feeding and its
// increment hold through the stretch.
struct BroodItem {
  BroodStage stage;
  uint32_t development;
  float condition;
  uint32_t care_debt;
};

// What a stretch of steps did to an item.
struct ItemRun {
  uint64_t steps = 0;    // steps run
  bool emerges = false;  // the last of them finished the pupa stage
  uint64_t hatched = 0;  // stage changes on the way
  uint64_t pupated = 0;
};

constexpr uint64_t NEVER = UINT64_MAX;

// The step, counting from 1, at which development growing by `inc` a step reaches `threshold`.
uint64_t steps_to_reach(uint32_t development, uint32_t inc, uint64_t threshold) {
  if (uint64_t{development} + inc >= threshold) return 1;
  if (inc == 0) return NEVER;
  return (threshold - development + inc - 1) / inc;
}

// `steps` steps of development that stay below the threshold: no step saturates.
uint32_t grown(uint32_t development, uint32_t inc, uint64_t steps) {
  return static_cast<uint32_t>(development + uint64_t{inc} * steps);
}

float larva_condition_after_step(float condition, uint8_t fed) {
  return fed != 0 ? std::min(condition + FED_RECOVERY, 1.0f)
                  : std::max(condition - UNFED_LOSS, 0.0f);
}

uint32_t care_debt_after(uint32_t debt, uint8_t fed, uint64_t steps) {
  if (fed != 0) return debt > steps ? static_cast<uint32_t>(debt - steps) : 0;
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{debt} + steps, UINT32_MAX));
}

// Up to `steps` development steps of one item exactly as develop() runs them, stopping after the
// step in which it emerges. Whole stretches are taken at once where the outcome is a count: the
// stages' development always, a larva's condition once a step leaves it as it was (from then on
// every step does, and whether it develops holds as well). A condition still moving is stepped.
ItemRun run_item(BroodItem& item, uint8_t fed, uint32_t inc, const StageThresholds& th,
                 uint64_t steps) {
  ItemRun run;
  while (run.steps < steps) {
    const uint64_t left = steps - run.steps;
    if (item.stage == BroodStage::Egg) {
      const uint64_t j = steps_to_reach(item.development, inc, th.egg);
      if (j > left) {
        item.development = grown(item.development, inc, left);
        run.steps = steps;
        break;
      }
      item.stage = BroodStage::Larva;
      item.development = 0;
      ++run.hatched;
      run.steps += j;
    } else if (item.stage == BroodStage::Larva) {
      const float next = larva_condition_after_step(item.condition, fed);
      if (std::bit_cast<uint32_t>(next) != std::bit_cast<uint32_t>(item.condition)) {
        item.condition = next;
        item.care_debt = care_debt_after(item.care_debt, fed, 1);
        ++run.steps;
        if (fed != 1 || !(next >= LARVA_DEVELOPS_FROM)) continue;
        if (uint64_t{item.development} + inc >= th.larva) {
          item.stage = BroodStage::Pupa;
          item.development = 0;
          ++run.pupated;
        } else {
          item.development = grown(item.development, inc, 1);
        }
        continue;
      }
      const bool develops = fed == 1 && item.condition >= LARVA_DEVELOPS_FROM;
      const uint64_t j = develops ? steps_to_reach(item.development, inc, th.larva) : NEVER;
      if (j > left) {
        item.care_debt = care_debt_after(item.care_debt, fed, left);
        if (develops) item.development = grown(item.development, inc, left);
        run.steps = steps;
        break;
      }
      item.care_debt = care_debt_after(item.care_debt, fed, j);
      item.stage = BroodStage::Pupa;
      item.development = 0;
      ++run.pupated;
      run.steps += j;
    } else {
      const uint64_t j = steps_to_reach(item.development, inc, th.pupa);
      if (j > left) {
        item.development = grown(item.development, inc, left);
        run.steps = steps;
        break;
      }
      run.steps += j;
      run.emerges = true;
      break;
    }
  }
  return run;
}

BroodItem item_at(const BroodStore& b, size_t i) {
  return {b.stage[i], b.development[i], b.condition[i], b.care_debt[i]};
}

// How many of the next `steps` development steps pass before the first one in which an item
// emerges (all of them when none does).
uint64_t steps_before_emergence(const World& w, std::span<const uint32_t> increments,
                                const StageThresholds& th, uint64_t steps) {
  const BroodStore& b = w.brood;
  uint64_t quiet = steps;
  for (size_t i = 0; i < b.size() && quiet > 0; ++i) {
    const uint32_t inc = increments[i];
    // Emerging takes the whole pupa stage; an egg or a larva has at least one step to go
    // before it starts it.
    if (b.stage[i] == BroodStage::Egg || b.stage[i] == BroodStage::Larva) {
      const uint64_t pupa_steps = steps_to_reach(0, inc, th.pupa);
      if (pupa_steps == NEVER || pupa_steps >= quiet) continue;
    }
    BroodItem item = item_at(b, i);
    const ItemRun run = run_item(item, b.fed[i], inc, th, quiet);
    if (run.emerges) quiet = std::min(quiet, run.steps - 1);
  }
  return quiet;
}

// `steps` development steps of every item, in none of which an item emerges.
void advance_items(World& w, std::span<const uint32_t> increments, const StageThresholds& th,
                   uint64_t steps) {
  BroodStore& b = w.brood;
  uint64_t hatched = 0, pupated = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    BroodItem item = item_at(b, i);
    const ItemRun run = run_item(item, b.fed[i], increments[i], th, steps);
    assert(!run.emerges);
    b.stage[i] = item.stage;
    b.development[i] = item.development;
    b.condition[i] = item.condition;
    b.care_debt[i] = item.care_debt;
    hatched += run.hatched;
    pupated += run.pupated;
  }
  w.eggs_hatched = sat_add(w.eggs_hatched, hatched);
  w.larvae_pupated = sat_add(w.larvae_pupated, pupated);
}

}  // namespace

float brood_temperature_factor(float t) {
  if (t >= 22.0f && t <= 28.0f) return 1.0f;
  if (t > 28.0f) return std::min(1.0f + (t - 28.0f) / 3.0f * 0.25f, 1.25f);
  return nan_max(1.0f - (22.0f - t) / 22.0f, 0.0f);
}

uint32_t worker_lifespan(Colony& c) {
  float days = c.winters_survived < 2 ? YOUNG_COLONY_DAYS : SEASONED_COLONY_DAYS;
  if ((c.colony_traits & TRAIT_LONGER_LIFE) != 0) days = days * TRAIT_LIFE_FACTOR;
  const uint64_t base = sat_cast<uint32_t>(days * static_cast<float>(STEPS_PER_DAY));
  const uint64_t k = 90 + c.rng.next_u64() % 21;
  const uint64_t product = base * k;
  if (product < 100) return 1;
  return static_cast<uint32_t>(std::min<uint64_t>(product / 100, UINT32_MAX));
}

void run_brood_block(World& w) {
  ColonyLifeScratch& s = w.tick_scratch.colony;
  const HeaterWarmth& heaters = heater_warmth(w);
  larval_condition_loss(w, heaters);

  s.emergences.clear();
  if (w.site.is_calendar_step() && !w.site.clock.is_winter()) {
    develop(w, s, [&](size_t i) { return increment_at(w, heaters, w.brood.tile[i]); });
  }
  emerge(w, s.emergences);

  for (Vec2f& p : w.alates.position) {
    if (p.y > 0.0f) p.y = std::max(p.y - CLIMB_PER_TICK, 0.0f);
  }
  if (w.flight_countdown != 0) {
    --w.flight_countdown;
    // The flight is over: every alate has left; ids keep counting on.
    if (w.flight_countdown == 0) w.alates.clear();
  }
}

uint32_t develop_brood_offline(World& w, uint32_t steps, const HeaterWarmth& heaters) {
  ColonyLifeScratch& s = w.tick_scratch.colony;
  w.brood.sync_columns();
  compute_increments(w, heaters, s);
  const StageThresholds th = stage_thresholds(w);
  uint32_t workers = 0;
  uint64_t left = steps;
  while (left > 0) {
    // Items develop each on its own until one emerges, which removes a row and adds an ant or
    // an alate: the steps up to there are run item by item, the emerging step as a whole.
    const uint64_t quiet = steps_before_emergence(w, s.increments, th, left);
    if (quiet > 0) {
      advance_items(w, s.increments, th, quiet);
      s.emergences.clear();
      s.emerged_rows.clear();
      left -= quiet;
      if (left == 0) break;
    }
    s.emergences.clear();
    develop(w, s, [&s](size_t i) { return s.increments[i]; });
    // Removals moved rows; the increments follow them.
    if (!s.emerged_rows.empty()) compute_increments(w, heaters, s);
    workers = sat_add(workers, emerge(w, s.emergences));
    --left;
  }
  return workers;
}

}  // namespace velmora::sim
