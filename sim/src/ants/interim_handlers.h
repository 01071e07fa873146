#pragma once
// The digging steps of the behaviour machine. Until they are built an ant in one of these states
// goes back to wandering without acting, and no builder finds a dig site.

#include <cstddef>

#include "ants/ant_turn.h"

namespace velmora::sim {

BehaviourState find_dig_site_step(AntTurn& turn, size_t row);
BehaviourState dig_step(AntTurn& turn, size_t row);
BehaviourState carry_spoil_step(AntTurn& turn, size_t row);
// Whether a dig site lies near the ant (and, when one does, the ant's dig target is set).
bool find_dig_site_near(AntTurn& turn, size_t row);

}  // namespace velmora::sim
