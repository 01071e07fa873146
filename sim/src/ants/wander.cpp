/*
 * Moves a wandering ant by its role and picks the state it takes up next. In winter, ants other
 * than soldiers skip the move and either head home or keep wandering. Otherwise the move comes
 * first, and a forager decides from the tile it then stands on, so food reached by this step
 * counts at once. Random draws come from the shared world generator and some are made only under
 * certain conditions, so reordering the checks shifts the draws that follow.
 */
#include "ants/wander.h"

#include <cstdlib>

#include "ants/digging.h"
#include "ants/food_search.h"
#include "ants/foraging.h"
#include "ants/movement.h"
#include "ants/physiology.h"
#include "numeric.h"
#include "world/pheromone.h"

namespace velmora::sim {

namespace {

// In winter an ant this far from the entrance in either direction goes home.
constexpr int32_t WINTER_HOME_RANGE = 5;
// A forager with less in its crop than this goes home to refuel before a sortie.
constexpr uint8_t SORTIE_CROP = 4;
// Night sorties: a base willingness raised by moonlight.
constexpr float NIGHT_SORTIE = 0.35f;
// Willingness runs from 0.35 with no moon to 0.75 under a full one.
constexpr float MOONLIT_SORTIE = 0.4f;
// Rain on the way holds foragers back.
constexpr float RAIN_OUTLOOK_SPAN = 0.45f;
constexpr float RAIN_HOLD_BACK = 0.45f;
constexpr float RAIN_NOTICED_ABOVE = FLOAT_EPSILON;

// The eight tiles around a soldier, in the order it tests the alarm gradient.
constexpr int32_t ALARM_STEPS[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool on_live_map(const World& w, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < int32_t{w.map_width} && y < int32_t{w.map_height};
}

bool sees_food(const World& w, size_t row) {
  if (!(w.ants.hydration[row] > THIRSTY_AT)) return false;
  const TilePos t = ant_tile(w.ants, row);
  return w.tick_scratch.food_tiles.may_hold_food_near(t) &&
         find_item_near(w.site.food, t).has_value();
}

BehaviourState forager_next(AntTurn& turn, size_t row) {
  World& w = turn.world;
  if (sees_food(w, row)) return BehaviourState::Feed;
  if (w.ants.crop[row] < SORTIE_CROP) return BehaviourState::ReturnHome;
  const TilePos t = ant_tile(w.ants, row);
  // Checked before any draw, so an ant below the exposed rows, in winter or in rain leaves the
  // generator untouched here.
  if (t.y >= EXPOSED_ROWS || turn.winter || w.site.raining != 0) return BehaviourState::Wander;
  const SimClock& clock = w.site.clock;
  if (clock.sunlight(false) <= 0.0f) {
    const float r = w.rng.next_unit_f32();
    const float moon = fclamp(clock.ambient_light() / FULL_MOON_LIGHT, 0.0f, 1.0f);
    if (!(NIGHT_SORTIE + MOONLIT_SORTIE * moon > r)) return BehaviourState::Wander;
  }
  // An outlook of 1 gives m = 0 and 0.55 or lower gives m = 1; at 0.775 m is 0.5, so the forager
  // stays back with a chance of 0.225.
  const float m = fclamp((1.0f - w.site.rain_outlook) / RAIN_OUTLOOK_SPAN, 0.0f, 1.0f);
  if (m > RAIN_NOTICED_ABOVE && w.rng.next_unit_f32() < RAIN_HOLD_BACK * m) {
    return BehaviourState::Wander;
  }
  return BehaviourState::SurfaceSearch;
}

// The tile a soldier heads for: up the alarm gradient, else the nearest predator.
std::optional<TilePos> soldier_target(const World& w, TilePos t, float s) {
  if (s > 0.0f) {
    // Starting from the soldier's own reading means only a strictly stronger neighbour counts, and
    // equal ones go to the earlier step. At a local peak no target is found and the search falls
    // through to predators.
    float best = s;
    std::optional<TilePos> target;
    for (const auto& d : ALARM_STEPS) {
      const int32_t x = int32_t{t.x} + d[0], y = int32_t{t.y} + d[1];
      if (!on_live_map(w, x, y)) continue;
      const float a = sample_pheromone(w.alarm, static_cast<size_t>(x), static_cast<size_t>(y));
      if (a > best) {
        best = a;
        target = TilePos{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
      }
    }
    if (target) return target;
  }
  const PredatorStore& predators = w.site.predators;
  std::optional<TilePos> nearest;
  int32_t nearest_distance = 0;
  for (size_t i = 0; i < predators.size(); ++i) {
    const int32_t d = tile_distance(t, predators.tile[i]);
    if (!nearest || d < nearest_distance) {
      nearest = predators.tile[i];
      nearest_distance = d;
    }
  }
  return nearest;
}

void soldier_next(World& w, size_t row) {
  const TilePos t = ant_tile(w.ants, row);
  const float s = sample_pheromone(w.alarm, t.x, t.y);
  const auto target = soldier_target(w, t, s);
  // Without a target but with alarm on its tile, the soldier stays put.
  if (target) {
    // A target on the exposed rows is reached by climbing out first; direct steps are for soldiers
    // already up there or for targets below.
    if (t.y >= EXPOSED_ROWS && target->y < EXPOSED_ROWS) {
      climb(w, row);
    } else {
      move_to_best_neighbour(w.tick_scratch.ground, w.ants, row, *target);
    }
  } else if (s <= 0.0f) {
    // Nothing to defend: a second wandering move this turn.
    wander_step(w.tick_scratch.ground, w.ants, row, w.rng);
  }
}

}  // namespace

BehaviourState wander_turn(AntTurn& turn, size_t row) {
  World& w = turn.world;
  AntStore& ants = w.ants;
  const AntRole role = ants.role[row];

  if (turn.winter && role != AntRole::Soldier) {
    const TilePos t = ant_tile(ants, row);
    const TilePos nest = w.nest_entrance;
    // Five tiles off on one axis is enough: with the nest at x = 50 and y equal, x = 54 still
    // wanders and x = 55 goes home.
    const bool far = std::abs(int32_t{t.x} - int32_t{nest.x}) >= WINTER_HOME_RANGE ||
                     std::abs(int32_t{t.y} - int32_t{nest.y}) >= WINTER_HOME_RANGE;
    return far ? BehaviourState::ReturnHome : BehaviourState::Wander;
  }

  switch (role) {
    case AntRole::Nurse:
      wander_near_nest(w.tick_scratch.ground, ants, row, w.rng, w.alarm, w.nest_entrance,
                       w.tick_scratch.ant_search);
      return w.brood.empty() ? BehaviourState::Wander : BehaviourState::FindBrood;
    case AntRole::Builder:
      wander_step(w.tick_scratch.ground, ants, row, w.rng);
      if (w.site.corpses.has_ripe_corpse()) return BehaviourState::FindCorpse;
      // Searched only when no ripe corpse is waiting, so corpses take precedence over digging.
      if (find_dig_site_near(turn, row)) return BehaviourState::FindDigSite;
      return BehaviourState::Wander;
    case AntRole::Forager:
      // A forager beside food, or short of fuel, stays put and decides.
      if (!sees_food(w, row) && ants.crop[row] >= SORTIE_CROP) {
        if (ant_tile(ants, row).y < EXPOSED_ROWS) {
          wander_step(w.tick_scratch.ground, ants, row, w.rng);
        } else {
          climb(w, row);
        }
      }
      return forager_next(turn, row);
    case AntRole::Soldier: {
      const TilePos t = ant_tile(ants, row);
      // The alarm is sampled again in soldier_next after this step, so the soldier can react to
      // alarm it has just walked into.
      if (!(sample_pheromone(w.alarm, t.x, t.y) > 0.0f))
        wander_step(w.tick_scratch.ground, ants, row, w.rng);
      soldier_next(w, row);
      return BehaviourState::Wander;
    }
  }
  return BehaviourState::Wander;
}

}  // namespace velmora::sim
