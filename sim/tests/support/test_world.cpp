#include "support/test_world.h"

#include <algorithm>

namespace velmora::sim {
namespace {

// A worker's lifespan long enough that no test sees it end.
constexpr uint32_t TEST_WORKER_LIFESPAN = 6'000'000;

}  // namespace

TestWorld::TestWorld() : tiles_(GRID_CELLS, TileMaterial::Subsoil) {
  fill(0, 0, MAP_WIDTH, 8, TileMaterial::Air);
  fill(0, 8, MAP_WIDTH, 8, TileMaterial::Grass);
  fill(0, 16, MAP_WIDTH, 8, TileMaterial::Topsoil);
}

TestWorld TestWorld::layered() { return TestWorld(); }

TestWorld TestWorld::chamber_and_shaft() {
  TestWorld t;
  const uint32_t x = t.nest_.x, y = t.nest_.y;
  t.fill(x - 1, y - 1, 3, 3, TileMaterial::Chamber);
  t.fill(x, 8, 1, (y - 1) - 8, TileMaterial::Tunnel);
  return t;
}

TestWorld& TestWorld::map_size(MapSize size) {
  const MapDims d = sim::map_dims(size);
  return map_dims(d.width, d.height);
}

TestWorld& TestWorld::map_dims(uint16_t width, uint16_t height) {
  width_ = width;
  height_ = height;
  return *this;
}

TestWorld& TestWorld::tile(uint32_t x, uint32_t y, TileMaterial m) {
  if (in_grid(x, y)) tiles_[tile_index(x, y)] = m;
  return *this;
}

TestWorld& TestWorld::fill(uint32_t x, uint32_t y, uint32_t w, uint32_t h, TileMaterial m) {
  for (uint32_t ty = y; ty < y + h && ty < MAP_HEIGHT; ++ty) {
    for (uint32_t tx = x; tx < x + w && tx < MAP_WIDTH; ++tx) tiles_[tile_index(tx, ty)] = m;
  }
  return *this;
}

TestWorld& TestWorld::nest_at(uint16_t x, uint16_t y) {
  nest_ = {x, y};
  return *this;
}

TestWorld& TestWorld::world_seed(uint64_t seed) {
  world_seed_ = seed;
  return *this;
}

TestWorld& TestWorld::colony_seed(uint64_t seed) {
  colony_seed_ = seed;
  return *this;
}

TestWorld& TestWorld::colony_id(uint32_t id) {
  colony_id_ = id;
  return *this;
}

TestWorld& TestWorld::traits(uint32_t colony_traits) {
  traits_ = colony_traits;
  return *this;
}

TestWorld& TestWorld::weather(Weather w) {
  weather_override_ = w;
  return *this;
}

TestWorld& TestWorld::natural_weather() {
  weather_override_.reset();
  return *this;
}

TestWorld& TestWorld::clock_at(uint64_t step) {
  step_ = step;
  return *this;
}

TestWorld& TestWorld::clock_just_before_hour() { return clock_at(STEPS_PER_HOUR - 1); }
TestWorld& TestWorld::clock_just_before_day() { return clock_at(STEPS_PER_DAY - 1); }

TestWorld& TestWorld::ant_at(uint32_t x, uint32_t y, AntRole role, BehaviourState state) {
  ants_.push_back({x, y, role, state});
  return *this;
}

TestWorld& TestWorld::brood_at(uint16_t x, uint16_t y, BroodStage stage) {
  brood_.push_back({x, y, stage});
  return *this;
}

TestWorld& TestWorld::food_at(uint16_t x, uint16_t y, ItemKind kind) {
  food_.push_back({x, y, kind});
  return *this;
}

World TestWorld::build() const {
  Terrain terrain;
  terrain.tiles = tiles_;
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      if (x >= width_ || y >= height_) terrain.tiles[tile_index(x, y)] = TileMaterial::Stone;
    }
  }
  terrain.moisture.assign(GRID_CELLS, 0.0f);
  for (size_t i = 0; i < GRID_CELLS; ++i) {
    if (terrain.tiles[i] == TileMaterial::Water) terrain.moisture[i] = 1.0f;
  }

  World w;
  w.site = SharedSite::create(world_seed_, std::move(terrain));
  w.site.clock.tick = step_;
  w.site.tick = step_;
  w.site.weather_override = weather_override_;
  w.site.reset_fields();

  // The founding: the queen's lifespan and the two boldness draws come first.
  const uint16_t x = nest_.x, y = nest_.y;
  w.rng = ColonyRng::from_seed(colony_seed_);
  const uint64_t r = w.rng.next_u64();
  const auto queen_lifespan = static_cast<uint32_t>(((r % 21) * 103'680'000 + 9'331'200'000) / 100);
  const float b = unit_f32(w.rng.next_u64());
  const float t = unit_f32(w.rng.next_u64());
  w.ants.next_id = 1;
  w.queen = w.ants.spawn(static_cast<float>(x) * 8.0f, static_cast<float>(y) * 8.0f, AntRole::Nurse,
                         BehaviourState::Idle, 255, queen_lifespan, {b, 1, colony_id_});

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
                                    .blended_eggs_left = 100'000,
                                    .lineage = 1,
                                    .alternate_caste = 0};
  w.colony_id = colony_id_;
  w.nest_entrance = nest_;
  w.granary = (traits_ & TRAIT_FULLER_GRANARY) ? FOUNDING_GRANARY_WITH_STORES : FOUNDING_GRANARY;
  w.granary_last_hour = w.granary;
  w.colony_traits = traits_;
  w.surface_entrance_x = sat_inc(x);
  w.map_width = width_;
  w.map_height = height_;
  w.earns_points = 1;
  w.extreme_event_seen = ExtremeEvent::None;

  for (const Ant& a : ants_) {
    const Vec2f c = tile_centre(a.x, a.y);
    w.ants.spawn(c.x, c.y, a.role, a.state, 128, TEST_WORKER_LIFESPAN, {0.5f, 1, colony_id_});
  }
  for (const Brood& br : brood_) {
    w.brood.add(br.x, br.y, false, false, 0.5f, 1, colony_id_);
    w.brood.stage.back() = br.stage;
  }
  for (const Food& f : food_) w.site.food.add(f.x, f.y, f.kind);

  w.rebuild_navigation();
  // Both position buffers hold two floats per ant, as after a tick.
  for (size_t i = 0; i < w.ants.size(); ++i) {
    w.current_positions.push_back(w.ants.position[i].x);
    w.current_positions.push_back(w.ants.position[i].y);
    w.previous_positions.push_back(w.ants.previous_position[i].x);
    w.previous_positions.push_back(w.ants.previous_position[i].y);
  }
  return w;
}

}  // namespace velmora::sim
