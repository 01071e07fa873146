/*
 * Setters only record what a test asks for, apart from the tile painters, which write to the
 * builder's own grid at once. build() then makes the site, founds the colony on it and adds the
 * recorded workers, brood and food. Both build functions are const and work on copies, so one
 * builder can build repeatedly.
 */
#include "support/test_world.h"

#include <algorithm>

#include "ecosystem/founding.h"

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
  // The digging uses the default entrance, so a later nest_at leaves the chamber and shaft where
  // they are.
  const uint32_t x = t.nest_.x, y = t.nest_.y;
  t.fill(x - 1, y - 1, 3, 3, TileMaterial::Chamber);
  // With the entrance at row 40 the chamber takes rows 39 to 41 and the shaft is 31 tiles high,
  // rows 8 to 38, ending right above it.
  t.fill(x, 8, 1, (y - 1) - 8, TileMaterial::Tunnel);
  return t;
}

TestWorld& TestWorld::map_size(MapSize size) {
  // The sim:: is needed, since inside the class a plain map_dims finds the member function.
  const MapDims d = sim::map_dims(size);
  return map_dims(d.width, d.height);
}

TestWorld& TestWorld::map_dims(uint16_t width, uint16_t height) {
  width_ = width;
  height_ = height;
  return *this;
}

TestWorld& TestWorld::tile(uint32_t x, uint32_t y, TileMaterial m) {
  // A tile off the grid is ignored without an error.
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

TestWorld& TestWorld::founding_food() {
  founding_food_ = true;
  return *this;
}

TestWorld& TestWorld::food_at(uint16_t x, uint16_t y, ItemKind kind) {
  food_.push_back({x, y, kind});
  return *this;
}

SharedSite TestWorld::build_site() const {
  Terrain terrain;
  terrain.tiles = tiles_;
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      // Done on the copy at build time, so it does not matter whether the map size or the tiles
      // were set first, and anything painted past the live map ends as Stone.
      if (x >= width_ || y >= height_) terrain.tiles[tile_index(x, y)] = TileMaterial::Stone;
    }
  }
  terrain.moisture.assign(GRID_CELLS, 0.0f);
  // Runs after the Stone is laid, so Water painted outside the live map leaves no moisture behind.
  for (size_t i = 0; i < GRID_CELLS; ++i) {
    if (terrain.tiles[i] == TileMaterial::Water) terrain.moisture[i] = 1.0f;
  }

  SharedSite site = SharedSite::create(world_seed_, std::move(terrain));
  // Set before the founding, which therefore sees this tick.
  site.clock.tick = step_;
  site.tick = step_;
  site.weather_override = weather_override_;
  site.reset_fields();
  return site;
}

World TestWorld::build() const {
  World w = found_colony_world(build_site(), nest_.x, nest_.y, colony_seed_, traits_, colony_id_,
                               width_, height_);
  // Must come before the test's own food is added below, or that would be emptied too.
  if (!founding_food_) {
    w.site.food = FoodStore{};
    w.events.clear();
  }

  // Spawned after the founding, which is why worker(k) is row k + 1.
  for (const Ant& a : ants_) {
    const Vec2f c = tile_centre(a.x, a.y);
    w.ants.spawn(c.x, c.y, a.role, a.state, 128, TEST_WORKER_LIFESPAN, {0.5f, 1, colony_id_});
  }
  for (const Brood& br : brood_) {
    w.brood.add(br.x, br.y, false, false, 0.5f, 1, colony_id_);
    // The stage is not passed to add, so it is set on the row just appended.
    w.brood.stage.back() = br.stage;
  }
  for (const Food& f : food_) w.site.food.add(f.x, f.y, f.kind);

  // The navigation and the position buffers count the added ants too.
  w.rebuild_navigation();
  w.grow_scratch();
  return w;
}

}  // namespace velmora::sim
