// The colony's one-shot milestones and weather notices.
// TODO: build the milestone check; until then none is logged.

#include "tick/tick_phases.h"

namespace velmora::sim {

void check_milestones(World&) {}

}  // namespace velmora::sim
