/*
 * Builds the first world, splits it into site and colony, then hands the one site through each
 * further founding in turn, so every later colony is founded on ground the earlier ones have left.
 */
#include "support/test_ecosystem.h"

#include <utility>

#include "ecosystem/founding.h"

namespace velmora::sim {

TestEcosystem::TestEcosystem(TestWorld first) : first_(std::move(first)) {}

TestEcosystem& TestEcosystem::colony(uint32_t id, uint16_t x, uint16_t y, uint64_t seed) {
  // Seed 0 stands for none given: id 2 then gets 1,002.
  extras_.push_back({id, x, y, seed != 0 ? seed : 1'000 + uint64_t{id}});
  return *this;
}

TestEcosystem& TestEcosystem::founding_food() {
  founding_food_ = true;
  return *this;
}

Ecosystem TestEcosystem::build() const {
  World first = first_.build();
  const uint16_t w = first.map_width, h = first.map_height;
  auto [site, colony] = World::split(std::move(first));
  Ecosystem eco;
  Ecosystem::push_colony(eco.colonies, std::move(colony));
  for (const Extra& e : extras_) {
    // Copied before the site is moved into the founding. Restoring this copy, not an empty store,
    // keeps the food the first world was built with.
    const FoodStore food_before = site.food;
    World founded = found_colony_world(std::move(site), e.x, e.y, e.seed, 0, e.id, w, h);
    if (!founding_food_) {
      founded.site.food = food_before;
      founded.events.clear();
    }
    auto [next_site, next] = World::split(std::move(founded));
    site = std::move(next_site);
    Ecosystem::push_colony(eco.colonies, std::move(next));
  }
  eco.site = std::move(site);
  return eco;
}

TestEcosystem::ActiveAndDormant TestEcosystem::build_session() const {
  Ecosystem eco = build();
  // Read before eco is moved from.
  const uint32_t active_id = eco.colonies.front().colony_id;
  EcosystemSession session;
  World world = Ecosystem::restore_active(session, std::move(eco), active_id);
  return {std::move(world), std::move(session)};
}

}  // namespace velmora::sim
