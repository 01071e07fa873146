#pragma once
// The Wander state: how a wandering ant moves by its role, and what it turns to next.

#include <cstddef>

#include "ants/ant_turn.h"

namespace velmora::sim {

BehaviourState wander_turn(AntTurn& turn, size_t row);

}  // namespace velmora::sim
