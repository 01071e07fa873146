// The ant update: every ant takes its turn.
// TODO: build the behaviour dispatch; until then the ants stand still.

#include "ants/ant_update.h"

namespace velmora::sim {

void update_ants(World&, AntUpdateInputs&) {}

}  // namespace velmora::sim
