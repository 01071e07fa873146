// The daily labour allocation.
// TODO: allocate roles by age and need; until then every ant keeps its role.

#include "tick/tick_phases.h"

namespace velmora::sim {

void allocate_labour(World&) {}

}  // namespace velmora::sim
