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

}  // namespace velmora::sim
