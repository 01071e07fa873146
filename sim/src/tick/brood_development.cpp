// Brood development and emergence, and the alates' climb and flight.
// TODO: build them; until then brood and alates do not change.

#include "tick/tick_phases.h"

namespace velmora::sim {

void run_brood_block(World&) {}

}  // namespace velmora::sim
