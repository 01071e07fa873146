// TODO: foraging and digging are not built yet; these stand in for their steps so that the
// behaviour machine runs. An ant sent to any of them wanders instead.

#include "ants/interim_handlers.h"

namespace velmora::sim {

BehaviourState surface_search_step(AntTurn&, size_t) { return BehaviourState::Wander; }
BehaviourState feed_turn_step(AntTurn&, size_t) { return BehaviourState::Wander; }
BehaviourState return_home_turn_step(AntTurn&, size_t, bool) { return BehaviourState::Wander; }
BehaviourState unload_step(AntTurn&, size_t) { return BehaviourState::Wander; }
BehaviourState find_dig_site_step(AntTurn&, size_t) { return BehaviourState::Wander; }
BehaviourState dig_step(AntTurn&, size_t) { return BehaviourState::Wander; }
BehaviourState carry_spoil_step(AntTurn&, size_t) { return BehaviourState::Wander; }
bool find_dig_site_near(AntTurn&, size_t) { return false; }

}  // namespace velmora::sim
