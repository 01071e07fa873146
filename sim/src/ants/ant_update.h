#pragma once
// The ant update: every ant takes its turn, reading the inputs the tick prepared before any ant
// acts.

#include "world/world.h"

namespace velmora::sim {

void update_ants(World& world, AntUpdateInputs& inputs);

}  // namespace velmora::sim
