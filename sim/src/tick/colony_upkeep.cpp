// The colony's slow metabolism: the daily spoilage of a damp granary and the hourly upkeep of
// crops, hunger, thirst and meals, the humidifiers and feeders, old corpses and surface food.

#include "tick/colony_upkeep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "numeric.h"
#include "tick/tick_phases.h"

namespace velmora::sim {

namespace {

// Spoilage: the 9 x 9 nest window's mean moisture from this level up spoils 2 to 20 per mille a
// day, a quarter of that in winter.
constexpr int32_t NEST_WINDOW_REACH = 4;
constexpr float DAMP_NEST = 0.72f;
// The distance from DAMP_NEST to a moisture of 1, so a fully wet nest window gives the largest
// spoilage rate.
constexpr float DAMP_RANGE = 0.27999997f;

// A full crop lasts ten counted hours; an empty one costs this much health an hour, and the
// death test takes an ant whose starving or dry hours reach its limits.
constexpr uint8_t FULL_CROP = 10;
constexpr float HUNGER_HEALTH_LOSS = 0.012f;
// Added to an ant's starving or dry counter for each hour without food or water. The death test's
// limits of 7,200 and 4,800 are thus reached after 12 starving or 8 dry hours, unless health runs
// out first.
constexpr uint32_t TICKS_PER_COUNTED_HOUR = 600;

constexpr float DRYING_PER_HOUR = 0.055f;
constexpr float THIRST_HEALTH_LOSS = 0.045f;
// Scales both the drying and the health loss. An ant at hydration 1 away from water is dry in the
// 19th hour at the normal rate and in the 13th in a heatwave.
constexpr float HEATWAVE_THIRST = 1.5f;
constexpr float DRINK = 0.24f;
constexpr float DRY_HYDRATION = FLOAT_EPSILON;
constexpr float WET_SOIL = 0.32f;

// A meal from the queen's reserve when the granary is empty.
constexpr float RESERVE_MEAL = 0.1f;
// A forager counts as at the nest within this many tiles of the entrance.
constexpr int32_t AT_NEST_REACH = 4;

constexpr int32_t HUMIDIFIER_REACH = 5;
constexpr float HUMIDIFIER_LEVEL = 0.6f;
constexpr int32_t FEEDER_REACH = 6;

// Corpses this old are cleared from the site unless carried.
constexpr uint32_t CORPSE_PRUNE_AGE = 28'800;

constexpr uint64_t SURFACE_FOOD_KEY = 0x0A11B13E5EEDC0DEull;
// Half-width of the band around an entrance. The spawn draws 0 to 110 and subtracts this, so the
// 111 in the modulo must stay twice this value plus one.
constexpr int64_t SURFACE_FOOD_SPREAD = 55;
constexpr uint64_t ATTEMPTS_PER_ITEM = 20;

uint64_t surface_food_target(Landscape l) {
  switch (l) {
    case Landscape::Meadow:
      return 30;
    case Landscape::WoodlandEdge:
      return 35;
    case Landscape::SandyHeath:
      return 22;
    case Landscape::Wetland:
      return 28;
  }
  // A landscape value outside the enum ends here, and the zero target leaves the spawn no attempts
  // to make.
  return 0;
}

// Takes 64-bit coordinates so that callers can test a negative or too large neighbour before
// narrowing it. Both the live map and the fixed grid have to contain the tile.
bool on_map(const World& w, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < int64_t{w.map_width} && y < int64_t{w.map_height} && in_grid(x, y);
}

bool food_on(const FoodStore& food, TilePos t) {
  return std::find(food.tile.begin(), food.tile.end(), t) != food.tile.end();
}

// The tile the hourly crop step reads its fields at: rounded down and kept on the live map.
size_t crop_cell(const World& w, Vec2f p) {
  const auto clamp_axis = [](float v, uint16_t size) {
    const int64_t t = sat_cast<int64_t>(std::floor(v * 0.125f));
    const int64_t hi = size > 0 ? int64_t{size} - 1 : 0;
    return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, hi));
  };
  // The live map's size is a run-time value, so this second limit keeps the index inside the fixed
  // grid. A map size of 0 reads row or column 0.
  const uint32_t x = std::min(clamp_axis(p.x, w.map_width), MAP_WIDTH - 1);
  const uint32_t y = std::min(clamp_axis(p.y, w.map_height), MAP_HEIGHT - 1);
  return tile_index(x, y);
}

// A field grid shorter than the map reads as 0 past its end instead of out of bounds.
float cell(const std::vector<float>& grid, size_t i) { return i < grid.size() ? grid[i] : 0.0f; }

// Runs before serve_meals in the hour. The hour that takes a crop from 1 to 0 costs nothing, and
// an ant fed later in that same hour never feels hunger; the loss starts only with the next
// counted hour.
void empty_crops(World& w) {
  AntStore& a = w.ants;
  const FieldGrids& f = w.site.fields;
  for (size_t r = 0; r < a.size(); ++r) {
    if (a.crop[r] > 0) {
      --a.crop[r];
      a.starving_ticks[r] = 0;
      continue;
    }
    const size_t i = crop_cell(w, a.position[r]);
    const float o = cell(f.oxygen, i), c = cell(f.carbon_dioxide, i);
    const float t = cell(f.temperature, i), soil = cell(f.soil_stress, i);
    const float load = cell(f.organic_load, i), microbes = cell(f.microbial_pressure, i);
    // Extra strain from bad surroundings, added to the plain hunger loss. Oxygen 0.05 and carbon
    // dioxide 0.8 give 0.004 + 0.0024 = 0.0064, so with the other terms at zero the ant loses
    // 0.0064 energy and 0.0184 health. The last four terms are capped and together add at most
    // 0.015.
    const float s = nan_max(0.25f - o, 0.0f) * 0.02f + nan_max(c - 0.6f, 0.0f) * 0.012f +
                    nan_min(nan_max(std::fabs(t) - 0.45f, 0.0f) * 0.008f, 0.008f) +
                    nan_min(soil * 0.002f, 0.002f) + nan_min(load * 0.001f, 0.001f) +
                    nan_min(microbes * 0.004f, 0.004f);
    a.energy[r] = nan_max(a.energy[r] - s, 0.0f);
    a.health[r] = nan_max(a.health[r] - HUNGER_HEALTH_LOSS - s, 0.0f);
    a.starving_ticks[r] = sat_add(a.starving_ticks[r], TICKS_PER_COUNTED_HOUR);
  }
}

bool is_wet(const World& w, TilePos t, bool raining_on_surface) {
  const Tiles tiles = w.site.tiles;
  // An off-map tile yields an empty optional, which never equals Water, so no bounds test is
  // needed first.
  if (tile_at(tiles, t.x, t.y) == TileMaterial::Water) return true;
  constexpr int32_t AROUND[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
  for (const auto& d : AROUND) {
    const int64_t x = int64_t{t.x} + d[0], y = int64_t{t.y} + d[1];
    if (on_map(w, x, y) && tile_at(tiles, x, y) == TileMaterial::Water) return true;
  }
  // Rain reaches only ants in the surface rows; underground, an ant needs water next to it or damp
  // soil.
  if (raining_on_surface && t.y < SURFACE_ROWS) return true;
  if (!in_grid(t.x, t.y)) return false;
  return cell(w.site.moisture, tile_index(t.x, t.y)) >= WET_SOIL;
}

void hydrate(World& w) {
  AntStore& a = w.ants;
  const Weather weather = w.site.current_weather();
  const float f = weather == Weather::Heatwave ? HEATWAVE_THIRST : 1.0f;
  const bool rain = weather == Weather::Rain;
  for (size_t r = 0; r < a.size(); ++r) {
    float& h = a.hydration[r];
    if (!is_wet(w, tile_of(a.position[r]), rain)) {
      h = nan_max(h - DRYING_PER_HOUR * f, 0.0f);
      // Tested after the drying, so health already drops in the hour hydration reaches zero,
      // unlike hunger, which spares the hour the crop empties.
      if (h <= DRY_HYDRATION) {
        a.health[r] = nan_max(a.health[r] - THIRST_HEALTH_LOSS * f, 0.0f);
        a.dehydrated_ticks[r] = sat_add(a.dehydrated_ticks[r], TICKS_PER_COUNTED_HOUR);
      }
      continue;
    }
    const float before = h;
    h = nan_min(h + DRINK, 1.0f);
    // Only a real rise counts as a visit: an ant already full on wet ground adds nothing to the
    // totals, yet its dry counter is still cleared below. From 0, five wet hours fill an ant.
    if (h > before) {
      a.drinking_visits[r] = sat_inc(a.drinking_visits[r]);
      w.drinking_visits_total = sat_inc(w.drinking_visits_total);
    }
    a.dehydrated_ticks[r] = 0;
  }
}

// A forager eats only back at the nest: heading home, resting or at work underground, or near
// the entrance.
bool forager_at_nest(const World& w, size_t r) {
  const AntStore& a = w.ants;
  const BehaviourState st = a.behaviour_state[r];
  if (st == BehaviourState::ReturnHome || st == BehaviourState::ReturnHomeLaden) return true;
  const TilePos t = tile_of(a.position[r]);
  // Relies on the order of BehaviourState: FindBrood and every later state count as work
  // underground. Inserting or moving a state changes which foragers may eat.
  if (t.y >= UNDERGROUND_FIRST_ROW && in_grid(t.x, t.y) &&
      is_open(w.site.tiles[tile_index(t.x, t.y)]) &&
      (st >= BehaviourState::FindBrood || a.rest_ticks[r] != 0)) {
    return true;
  }
  return std::abs(int32_t{t.x} - int32_t{w.nest_entrance.x}) <= AT_NEST_REACH &&
         std::abs(int32_t{t.y} - int32_t{w.nest_entrance.y}) <= AT_NEST_REACH;
}

// Ants eat in row order, so when food runs short the lower rows are served first. Each meal takes
// one granary item or, once that is empty, 0.1 of the queen's reserve: a reserve of 0.25 feeds two
// ants and keeps 0.05.
void serve_meals(World& w) {
  AntStore& a = w.ants;
  float& reserve = w.queen_laying.reserve;
  for (size_t r = 0; r < a.size(); ++r) {
    if (a.crop[r] != 0) continue;
    if (a.role[r] == AntRole::Forager && !forager_at_nest(w, r)) continue;
    if (w.granary > 0) {
      --w.granary;
    } else if (reserve >= RESERVE_MEAL) {
      reserve = std::max(reserve - RESERVE_MEAL, 0.0f);
    } else {
      continue;
    }
    a.crop[r] = FULL_CROP;
    // A single meal wipes the whole starving count, so an ant that reached its limit in this
    // hour's crop step is spared starvation if it is fed here.
    a.starving_ticks[r] = 0;
  }
}

void run_humidifiers(World& w) {
  std::vector<float>& moisture = w.site.moisture;
  for (const PlacedUpgrade& u : w.placed_upgrades) {
    if (u.kind != PlacedUpgradeKind::Humidifier) continue;
    for (int32_t dy = -HUMIDIFIER_REACH; dy <= HUMIDIFIER_REACH; ++dy) {
      for (int32_t dx = -HUMIDIFIER_REACH; dx <= HUMIDIFIER_REACH; ++dx) {
        const int64_t x = int64_t{u.x} + dx, y = int64_t{u.y} + dy;
        if (!on_map(w, x, y)) continue;
        const size_t i = tile_index(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        // Moves each tile halfway to the target from either side: 0.2 becomes 0.4, and 0.8 becomes
        // 0.7. Where two humidifiers overlap the step applies twice, taking 0.2 to 0.5.
        if (i < moisture.size())
          moisture[i] = moisture[i] + (HUMIDIFIER_LEVEL - moisture[i]) * 0.5f;
      }
    }
  }
}

void run_feeders(World& w) {
  // Feeders work on even hours of the site clock, so no counter of their own has to be kept or
  // saved.
  if ((w.site.clock.tick / STEPS_PER_HOUR) % 2 != 0) return;
  FoodStore& food = w.site.food;
  const Tiles tiles = w.site.tiles;
  for (const PlacedUpgrade& u : w.placed_upgrades) {
    if (u.kind != PlacedUpgradeKind::Feeder) continue;
    // Sized for the full 13 x 13 square, so the pushes below cannot exceed its capacity.
    TileList<(2 * FEEDER_REACH + 1) * (2 * FEEDER_REACH + 1)> candidates;
    for (int32_t dy = -FEEDER_REACH; dy <= FEEDER_REACH; ++dy) {
      for (int32_t dx = -FEEDER_REACH; dx <= FEEDER_REACH; ++dx) {
        const int64_t x = int64_t{u.x} + dx, y = int64_t{u.y} + dy;
        if (x < 0 || y < 0 || x >= int64_t{w.map_width} || x >= int64_t{MAP_WIDTH}) continue;
        if (y >= int64_t{SURFACE_ROWS} || y >= int64_t{w.map_height}) continue;
        const TilePos t{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
        const auto m = tile_at(tiles, x, y);
        if (!m || !is_open(*m) || !is_clinging_standable(tiles, t.x, t.y)) continue;
        // Also sees the seed an earlier feeder placed in this same loop, so overlapping feeders do
        // not stack items on one tile.
        if (food_on(food, t)) continue;
        candidates.push_back(t);
      }
    }
    // Leaves before the draw, so a feeder without a free tile does not advance the colony
    // generator. Changing this, or the scan order of the candidates, changes the outcome of a
    // replayed run.
    if (candidates.empty()) continue;
    const uint32_t low = static_cast<uint32_t>(w.rng.next_u64());
    const TilePos t = candidates[low % static_cast<uint32_t>(candidates.size())];
    food.add(t.x, t.y, ItemKind::FoodSeed);
  }
}

// Clears corpses old enough and not carried; the rest keep their order and ids, and carriers
// follow their corpse to its new row.
void prune_corpses(World& w) {
  CorpseStore& c = w.site.corpses;
  const size_t n = c.size();
  // Serves two purposes in turn: first a mark for carried corpses, then each corpse's new row.
  // With an old corpse, an old carried one and a fresh one, the marks 0, 1, 0 become PRUNED, 0, 1.
  std::vector<uint32_t>& new_row = w.tick_scratch.colony.corpse_rows;
  new_row.assign(n, 0);
  for (const auto& row : w.ants.carrying_corpse) {
    if (row && *row < n) new_row[static_cast<size_t>(*row)] = 1;  // carried
  }
  uint32_t kept = 0;
  for (size_t r = 0; r < n; ++r) {
    // A corpse with no stored age counts as fresh and is kept.
    const bool old = r < c.age.size() && c.age[r] >= CORPSE_PRUNE_AGE;
    new_row[r] = old && new_row[r] == 0 ? ColonyLifeScratch::PRUNED : kept++;
  }
  if (kept == n) return;

  // Columns a save left short are brought to the tile column's length first: ids by row number,
  // everything else as a fresh corpse's.
  if (c.id.size() < n) {
    for (size_t r = c.id.size(); r < n; ++r) c.id.push_back(static_cast<uint32_t>(r));
  }
  c.id.resize(n);
  c.age.resize(n, 0);
  c.deposited.resize(n, 0);
  c.carried.resize(n, 0);
  c.origin.resize(n, std::nullopt);
  const auto compact = [&](auto& column) {
    for (size_t r = 0; r < n; ++r) {
      // Copying in place is sound because a new row is never above the old one and rows are
      // visited in ascending order, so no value is overwritten before it is read.
      if (new_row[r] != ColonyLifeScratch::PRUNED) column[new_row[r]] = column[r];
    }
    column.resize(kept);
  };
  // Every column has to go through the same compaction, or rows would mix the data of different
  // corpses. A column added to the store needs a resize above and a line here.
  compact(c.id);
  compact(c.tile);
  compact(c.age);
  compact(c.deposited);
  compact(c.carried);
  compact(c.origin);

  for (auto& row : w.ants.carrying_corpse) {
    if (!row) continue;
    if (*row < n && new_row[static_cast<size_t>(*row)] != ColonyLifeScratch::PRUNED) {
      row = new_row[static_cast<size_t>(*row)];
    } else {
      // A carried corpse is never pruned, so this clears references that already pointed past the
      // last corpse.
      row = std::nullopt;
    }
  }
}

}  // namespace

void spoil_granary(World& w) {
  if (w.site.clock.tick == 0 || w.granary == 0) return;
  float sum = 0.0f;
  uint32_t count = 0;
  for (int32_t dy = -NEST_WINDOW_REACH; dy <= NEST_WINDOW_REACH; ++dy) {
    for (int32_t dx = -NEST_WINDOW_REACH; dx <= NEST_WINDOW_REACH; ++dx) {
      const int64_t x = int64_t{w.nest_entrance.x} + dx, y = int64_t{w.nest_entrance.y} + dy;
      // Tiles off the map are left out of the mean rather than counted as dry: an entrance in the
      // corner at 0, 0 averages 25 tiles, not 81.
      if (!on_map(w, x, y)) continue;
      sum += cell(w.site.moisture, tile_index(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
      ++count;
    }
  }
  if (count == 0) return;
  const float m = sum / static_cast<float>(count);
  // Written as a negation so that a mean that is not a number also leaves the granary alone.
  if (!(m >= DAMP_NEST)) return;
  const float t = fclamp((m - DAMP_NEST) / DAMP_RANGE, 0.0f, 1.0f);
  // A mean of 0.86 is halfway up the range: 9 + 2 gives 11 per mille.
  uint64_t k = sat_cast<uint64_t>(std::round(t * 18.0f)) + 2;
  // Whole-number division: 11 becomes 2, while rates of 2 and 3 become 0, so a barely damp nest
  // spoils nothing in winter.
  if (w.site.clock.is_winter()) k /= 4;
  const uint64_t g = w.granary;
  // Rounds up, so any rate above zero takes at least one item: 500 items at 11 per mille lose 6. A
  // rate of zero still gives zero.
  const uint64_t spoiled = std::min(g, (g * k + 999) / 1000);
  w.granary = static_cast<uint32_t>(g - spoiled);
  w.food_spoiled_total = sat_add(w.food_spoiled_total, spoiled);
  // Logged even when nothing spoiled: the amount is not part of the event.
  EventPayload payload;
  payload.colony = w.colony_id;
  push_event(w.events, w.site.tick, WorldEventKind::FoodSpoiled, w.nest_entrance.x,
             w.nest_entrance.y, payload);
}

void colony_hour(World& w) {
  // In winter the colony lives on two counted hours a day.
  const uint32_t hour = w.site.clock.hour();
  // Only the crop step slows down in winter; thirst, meals, humidifiers and feeders keep their
  // hourly pace. Emptying crops first lets serve_meals refill in the same hour those that just ran
  // out.
  if (!w.site.clock.is_winter() || hour == 0 || hour == 12) empty_crops(w);
  hydrate(w);
  serve_meals(w);
  run_humidifiers(w);
  run_feeders(w);
}

void site_hour(World& w) {
  prune_corpses(w);
  const TilePos entrance = w.nest_entrance;
  // The spawn finishes before the event is built, so the food count reported includes the new
  // items. The event is sent even when weather or a full site kept the spawn from placing
  // anything.
  const SurfaceFoodReport report =
      spawn_surface_food(w.site, std::span<const TilePos>(&entrance, 1), w.map_width);
  push_event(w.events, w.site.tick, WorldEventKind::AmbientFoodCycle, entrance.x, entrance.y,
             ambient_food_cycle_payload(w.colony_id, report, w.site.food.size()));
}

EventPayload ambient_food_cycle_payload(uint32_t colony_id, const SurfaceFoodReport& report,
                                        size_t food_items) {
  EventPayload payload;
  payload.colony = colony_id;
  payload.value = report.placed;
  payload.value2 = sat_u32(food_items);
  // The fields are positional: a reader of the event tells these four counters apart by their
  // order alone.
  payload.extra = {report.attempts, report.no_surface, report.rejected, report.occupied};
  return payload;
}

SurfaceFoodReport spawn_surface_food(SharedSite& site, std::span<const TilePos> entrances,
                                     uint16_t map_width) {
  SurfaceFoodReport report;
  FoodStore& food = site.food;
  // The item limit is tested here so that the subtraction from it below cannot wrap around.
  if (map_width == 0 || entrances.empty() || site.surface_food == 0 ||
      food.size() >= SURFACE_FOOD_MAX_ITEMS) {
    return report;
  }
  const Weather weather = site.current_weather();
  if (weather == Weather::Rain || weather == Weather::Wind || weather == Weather::ColdSnap) {
    return report;
  }
  const uint64_t target =
      std::min<uint64_t>(surface_food_target(site.landscape), SURFACE_FOOD_MAX_ITEMS - food.size());
  report.target = sat_u32(target);
  uint64_t budget = target;
  // Twenty attempts per item and entrance: a target of 30 with two entrances allows 1,200. The
  // product stops at the largest value instead of wrapping.
  for (const uint64_t factor : {uint64_t{entrances.size()}, ATTEMPTS_PER_ITEM}) {
    budget = budget != 0 && factor > UINT64_MAX / budget ? UINT64_MAX : budget * factor;
  }
  if (budget == 0) return report;

  // Each hour draws its own columns: the hour sits above the attempt's key.
  const uint64_t hour = site.clock.tick / STEPS_PER_HOUR;
  // Leaves the low 12 bits to the attempts. One entrance makes at most 35 x 20 = 700 attempts,
  // whose keys end at 1,401, well below the next hour's start at 4,096.
  const uint64_t hour_part = hour > (UINT64_MAX >> 12) ? UINT64_MAX : hour << 12;
  const int64_t right = int64_t{std::min<uint32_t>(map_width, MAP_WIDTH)} - 1;
  uint64_t placed = 0;
  for (uint64_t j = 1;; ++j) {
    const TilePos entrance = entrances[(j - 1) % entrances.size()];
    // Attempts use even keys for the column and the odd key after it for the kind of item, so the
    // two draws do not share a key.
    const uint64_t u = sat_add(j > UINT64_MAX / 2 ? UINT64_MAX : 2 * j, hour_part);
    const uint32_t r = static_cast<uint32_t>(site.keyed_random(SURFACE_FOOD_KEY, u)) % 111;
    // Columns beyond the map fold onto its edge: for an entrance at x = 10, draws 0 to 45 all give
    // column 0, which is therefore tried more often.
    const int64_t x = std::clamp<int64_t>(int64_t{entrance.x} + r - SURFACE_FOOD_SPREAD, 0, right);
    report.attempts = sat_inc(report.attempts);
    const auto row = surface_row(site.tiles, static_cast<uint32_t>(x));
    if (!row) {
      // A miss of any sort uses up an attempt, and each attempt ends in exactly one of the four
      // outcomes, so until a counter saturates they add up to the attempts.
      report.no_surface = sat_inc(report.no_surface);
    } else if (const TilePos t{static_cast<uint16_t>(x), *row};
               !is_clinging_standable(site.tiles, t.x, t.y)) {
      report.rejected = sat_inc(report.rejected);
    } else if (food_on(food, t)) {
      report.occupied = sat_inc(report.occupied);
    } else {
      const uint32_t kind_draw =
          static_cast<uint32_t>(site.keyed_random(SURFACE_FOOD_KEY, sat_inc(u)));
      food.add(t.x, t.y, kind_draw % 6 == 0 ? ItemKind::FoodInsect : ItemKind::FoodSeed);
      ++placed;
      report.placed = sat_u32(placed);
    }
    // Tested after the attempt, which is why a zero budget has to return before the loop. On
    // crowded or unsuitable ground the budget ends the search below the target.
    if (placed >= target || j >= budget) break;
  }
  return report;
}

}  // namespace velmora::sim
