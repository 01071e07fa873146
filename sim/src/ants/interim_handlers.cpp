// TODO: digging is not built yet; these stand in for its steps so that the behaviour machine
// runs. An ant sent to any of them wanders instead.

#include "ants/interim_handlers.h"

namespace velmora::sim {

BehaviourState find_dig_site_step(AntTurn&, size_t) { return BehaviourState::Wander; }
BehaviourState dig_step(AntTurn&, size_t) { return BehaviourState::Wander; }
BehaviourState carry_spoil_step(AntTurn&, size_t) { return BehaviourState::Wander; }
bool find_dig_site_near(AntTurn&, size_t) { return false; }

}  // namespace velmora::sim
