#pragma once
// A founded-looking World on a hand-built terrain, for tests. Generated soil depends on the
// noise, which makes a poor test input; these worlds state only what matters to a test:
//
//   World w = TestWorld::chamber_and_shaft().ant_at(101, 41).clock_just_before_hour().build();
//
// The ground lies in bands over the whole grid: rows 0..7 Air, 8..15 Grass, 16..23 Topsoil and
// Subsoil below, moisture 0 (1 on Water). The colony is founded by the real founding on that
// ground, at the site tick the clock is set to: the queen alone, no nest dug. The first surface
// food the founding places, and its events, are taken away again unless asked for, so a test
// sees only the food it puts down. The weather is overridden to Clear unless asked otherwise,
// so natural weather changes stay out of a test that does not want them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/world.h"

namespace velmora::sim {

class TestWorld {
 public:
  // The banded ground with the nest entrance at (100, 40) and no nest dug.
  static TestWorld layered();
  // The banded ground with a 3 x 3 Chamber centred on the nest entrance (100, 40) and a Tunnel
  // shaft in the nest's column from the chamber up to row 8, where it opens to the air.
  static TestWorld chamber_and_shaft();

  // The live map; the builder turns the rest of the grid to Stone.
  TestWorld& map_size(MapSize size);
  TestWorld& map_dims(uint16_t width, uint16_t height);
  TestWorld& tile(uint32_t x, uint32_t y, TileMaterial m);
  // Columns x..x+w-1 of rows y..y+h-1, clipped to the grid.
  TestWorld& fill(uint32_t x, uint32_t y, uint32_t w, uint32_t h, TileMaterial m);
  // Moves the nest entrance (and the queen and her laying site with it); digs nothing.
  TestWorld& nest_at(uint16_t x, uint16_t y);

  TestWorld& world_seed(uint64_t seed);
  TestWorld& colony_seed(uint64_t seed);
  TestWorld& colony_id(uint32_t id);
  TestWorld& traits(uint32_t colony_traits);

  TestWorld& weather(Weather w);  // an override
  TestWorld& natural_weather();   // no override
  // The site tick and the clock step (pace 1).
  TestWorld& clock_at(uint64_t step);
  TestWorld& clock_just_before_hour();  // step 599: the next tick reaches the hour
  TestWorld& clock_just_before_day();   // step 14,399

  // A worker at the tile's centre, after the queen, in call order.
  TestWorld& ant_at(uint32_t x, uint32_t y, AntRole role = AntRole::Nurse,
                    BehaviourState state = BehaviourState::Wander);
  // An egg of the colony on the tile, in call order.
  TestWorld& brood_at(uint16_t x, uint16_t y, BroodStage stage = BroodStage::Egg);
  TestWorld& food_at(uint16_t x, uint16_t y, ItemKind kind = ItemKind::FoodSeed);
  // Keeps the founding's first surface food and its events.
  TestWorld& founding_food();

  World build() const;
  // The site alone, before any founding: the ground, the clock and the weather.
  SharedSite build_site() const;

 private:
  struct Ant {
    uint32_t x, y;
    AntRole role;
    BehaviourState state;
  };
  struct Brood {
    uint16_t x, y;
    BroodStage stage;
  };
  struct Food {
    uint16_t x, y;
    ItemKind kind;
  };

  TestWorld();

  std::vector<TileMaterial> tiles_;
  uint16_t width_ = MAP_WIDTH;
  uint16_t height_ = MAP_HEIGHT;
  TilePos nest_{100, 40};
  uint64_t world_seed_ = 7;
  uint64_t colony_seed_ = 11;
  uint32_t colony_id_ = 1;
  uint32_t traits_ = 0;
  std::optional<Weather> weather_override_ = Weather::Clear;
  uint64_t step_ = 0;
  bool founding_food_ = false;
  std::vector<Ant> ants_;
  std::vector<Brood> brood_;
  std::vector<Food> food_;
};

// The row of the k-th worker added: row 0 is the queen.
constexpr size_t worker(size_t k) { return k + 1; }

}  // namespace velmora::sim
