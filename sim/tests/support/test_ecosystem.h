#pragma once
// Several colonies founded on one hand-built site, for tests of the shared ecosystem:
//
//   auto [world, session] = TestEcosystem(TestWorld::layered()).colony(2, 160).build_session();
//
// The first colony is the TestWorld's; each further colony is then founded by the real
// founding on the same site, in call order, with the same live map, a queen alone and no nest
// dug. As in TestWorld, the further colonies' first surface food and its events are taken away
// again unless asked for.

#include <cstdint>
#include <vector>

#include "ecosystem/ecosystem.h"
#include "setup/world_setup.h"
#include "support/test_world.h"

namespace velmora::sim {

class TestEcosystem {
 public:
  explicit TestEcosystem(TestWorld first);

  // A further colony with its nest entrance at (x, y); its seed is derived from its id unless
  // given.
  TestEcosystem& colony(uint32_t id, uint16_t x, uint16_t y = NEST_DEPTH, uint64_t seed = 0);
  TestEcosystem& founding_food();

  // Every colony in the list, the first one first, in call order.
  Ecosystem build() const;

  struct ActiveAndDormant {
    World world;
    EcosystemSession session;
  };
  // The first colony as the active World, the others dormant in a new session.
  ActiveAndDormant build_session() const;

 private:
  struct Extra {
    uint32_t id;
    uint16_t x, y;
    uint64_t seed;
  };
  TestWorld first_;
  std::vector<Extra> extras_;
  bool founding_food_ = false;
};

// The colony ids of the list, in list order.
inline std::vector<uint32_t> ids_of(const std::vector<Colony>& list) {
  std::vector<uint32_t> ids;
  for (const Colony& c : list) ids.push_back(c.colony_id);
  return ids;
}

// A wandering ant of the colony at the centre of (x, y), healthy and middle-aged; its row.
inline size_t ant_at(Colony& c, uint32_t x, uint32_t y, AntRole role = AntRole::Forager) {
  const Vec2f p = tile_centre(x, y);
  c.ants.spawn(p.x, p.y, role, BehaviourState::Wander, 128, 6'000'000, {0.5f, 1, c.colony_id});
  return c.ants.size() - 1;
}
inline size_t nurse_at(Colony& c, uint32_t x, uint32_t y) {
  return ant_at(c, x, y, AntRole::Nurse);
}

}  // namespace velmora::sim
