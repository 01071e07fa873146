#pragma once
// Corpse duty: builders carry ripe corpses to the colony's midden, a spot chosen once near the
// nest entrance, and set them down around it.

#include <cstddef>

#include "ants/ant_turn.h"

namespace velmora::sim {

// Walks to the nearest ripe corpse and picks it up once beside it. A corpse it cannot walk
// toward is given up: marked deposited where it lies.
BehaviourState find_corpse_step(AntTurn& turn, size_t row);
// Carries the held corpse toward the midden (choosing the midden first if the colony has none)
// and counts the ant's deposits.
BehaviourState carry_corpse_step(AntTurn& turn, size_t row);
// Carries the held corpse one step toward `target`, or sets it down at the target, or where
// the ant stands when no step leads on.
BehaviourState carry_to_target_step(AntTurn& turn, size_t row, TilePos target);

}  // namespace velmora::sim
