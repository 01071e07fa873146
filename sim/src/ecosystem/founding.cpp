#include "ecosystem/founding.h"

#include <algorithm>
#include <utility>

#include "numeric.h"
#include "tick/labour.h"
#include "tick/laying.h"

namespace velmora::sim {
namespace {

// Eighteen years of 360 days, and the 72-day periods of which a queen gets 0 to 20 more,
// both in hundredths of a tick.
constexpr uint64_t QUEEN_LIFESPAN_BASE = 9'331'200'000;
constexpr uint64_t QUEEN_LIFESPAN_PERIOD = 103'680'000;
constexpr uint64_t QUEEN_LIFESPAN_PERIODS = 21;

constexpr uint8_t QUEEN_CROP = 255;
constexpr uint32_t BLENDED_EGGS = 100'000;

// One phase of the first food: columns drawn within `reach` of the nest, until the phase has
// made `placements` placements or used `draws` draws.
struct FoodPhase {
  int64_t reach;
  uint32_t placements;
  uint32_t draws;
};
constexpr FoodPhase SEEDS_AND_INSECTS{90, 48, 960};
constexpr FoodPhase HONEYDEW{270, 3, 400};
// Every sixth placement of the first phase is an insect.
constexpr uint32_t INSECT_EVERY = 6;

bool food_lies_on(const FoodStore& food, uint16_t x, uint16_t y) {
  return std::any_of(food.tile.begin(), food.tile.end(),
                     [&](const TilePos& t) { return t.x == x && t.y == y; });
}

// A placement counts whether place_food accepts it or logs a rejection; a column without a
// surface row, or a tile that already holds food, only uses up the draw.
void place_food_phase(World& w, ColonyRng& food_rng, const FoodPhase& phase, bool honeydew) {
  const int64_t last_column = w.map_width == 0 ? 0 : int64_t{w.map_width} - 1;
  const int64_t span = 2 * phase.reach + 1;
  uint32_t placed = 0;
  for (uint32_t drawn = 0; placed < phase.placements && drawn < phase.draws; ++drawn) {
    const auto draw = static_cast<uint32_t>(food_rng.next_u64());
    const int64_t column =
        std::clamp(int64_t{w.nest_entrance.x} - phase.reach + draw % span, int64_t{0}, last_column);
    const auto x = static_cast<uint16_t>(column);
    const std::optional<uint16_t> row = surface_row(w.site.tiles, x);
    if (!row || food_lies_on(w.site.food, x, *row)) continue;
    ItemKind kind = ItemKind::Honeydew;
    if (!honeydew) {
      kind = placed % INSECT_EVERY == INSECT_EVERY - 1 ? ItemKind::FoodInsect : ItemKind::FoodSeed;
    }
    w.place_food(x, *row, kind);
    ++placed;
  }
}

}  // namespace

World found_colony_world(SharedSite site, uint16_t x, uint16_t y, uint64_t seed,
                         uint32_t colony_traits, uint32_t id, uint16_t map_width,
                         uint16_t map_height) {
  World w;
  w.site = std::move(site);

  // The queen's three draws come first: her lifespan from the whole output, then the two
  // boldness values.
  w.rng = ColonyRng::from_seed(seed);
  const uint64_t r = w.rng.next_u64();
  const auto queen_lifespan = static_cast<uint32_t>(
      ((r % QUEEN_LIFESPAN_PERIODS) * QUEEN_LIFESPAN_PERIOD + QUEEN_LIFESPAN_BASE) / 100);
  const float b = unit_f32(w.rng.next_u64());
  const float t = unit_f32(w.rng.next_u64());
  // The queen is the colony's first ant, id 1.
  w.ants.next_id = 1;
  w.queen = w.ants.spawn(static_cast<float>(x) * 8.0f, static_cast<float>(y) * 8.0f, AntRole::Nurse,
                         BehaviourState::Idle, QUEEN_CROP, queen_lifespan,
                         {b, static_cast<int32_t>(FOUNDING_LINEAGE), id});

  w.trail = PheromoneLayer::create(TRAIL_DECAY, TRAIL_DIFFUSION_RATE);
  w.alarm = PheromoneLayer::create(ALARM_DECAY, ALARM_DIFFUSION_RATE);
  w.nest = PheromoneLayer::create(NEST_DECAY, NEST_DIFFUSION_RATE);
  w.dig_marks.assign(GRID_CELLS, 0);
  w.home_grid = DistanceGrid::new_unreached();
  w.surface_grid = DistanceGrid::new_unreached();
  w.queen_laying = QueenLayingState{.egg_counter = 0,
                                    .x = x,
                                    .y = y,
                                    .reserve = 1.0f,
                                    .laying_drive = 1.0f,
                                    .queen_boldness = std::min(b, 1.0f),
                                    .blend_boldness = std::min(t, 1.0f),
                                    .blended_eggs_left = BLENDED_EGGS,
                                    .lineage = FOUNDING_LINEAGE,
                                    .alternate_caste = 0};
  w.colony_id = id;
  w.nest_entrance = {x, y};
  w.granary =
      (colony_traits & TRAIT_FULLER_GRANARY) != 0 ? FOUNDING_GRANARY_WITH_STORES : FOUNDING_GRANARY;
  w.granary_last_hour = w.granary;
  w.colony_traits = colony_traits;
  w.surface_entrance_x = sat_inc(x);
  w.map_width = map_width;
  w.map_height = map_height;
  w.earns_points = 1;
  w.extreme_event_seen = ExtremeEvent::None;

  ColonyRng food_rng = ColonyRng::from_seed(w.site.seed ^ FOUNDING_FOOD_KEY);
  place_food_phase(w, food_rng, SEEDS_AND_INSECTS, false);
  place_food_phase(w, food_rng, HONEYDEW, true);

  w.rebuild_navigation();
  w.grow_scratch();
  return w;
}

void add_starter_brood(World& w) {
  QueenLayingState& q = w.queen_laying;
  for (uint32_t i = 0; i < STARTER_EGGS; ++i) {
    q.egg_counter = sat_inc(q.egg_counter);
    float base = q.queen_boldness;
    if (q.blended_eggs_left > 0) {
      --q.blended_eggs_left;
      base = (q.queen_boldness + q.blend_boldness) * 0.5f;
    }
    w.brood.add(q.x, q.y, false, false, egg_boldness(q.egg_counter, q.lineage, base),
                static_cast<int32_t>(q.lineage), w.colony_id);
  }
  allocate_labour(w);
}

}  // namespace velmora::sim
