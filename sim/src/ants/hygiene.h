#pragma once
// Keeping the nest healthy: airing stale tunnels, cleaning contaminated ones and grooming
// infected nestmates. The environment step reads the ventilating and cleaning ants' states and
// applies their effect on the fields; these steps only decide how long an ant keeps at it.

#include <cstddef>

#include "ants/ant_turn.h"

namespace velmora::sim {

// The care re-tasking of a wandering nurse or builder that carries nothing: groom an infected
// nestmate nearby when its groom clock allows, else air a stale tile or clean a dirty one.
void retask_for_care(AntTurn& turn, size_t row);

BehaviourState ventilate_step(AntTurn& turn, size_t row);
BehaviourState hygiene_step(AntTurn& turn, size_t row);
BehaviourState allogrooming_step(AntTurn& turn, size_t row);

}  // namespace velmora::sim
