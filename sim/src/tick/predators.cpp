// The predators of a colony world.
// TODO: build arrival, hunting and defence; until then predators stand still.

#include "tick/tick_phases.h"

namespace velmora::sim {

void run_predator_block(World&) {}

}  // namespace velmora::sim
