// The queen's hour: feeding the larvae near her and laying.
// TODO: build the queen's hour; until then no eggs are laid.

#include "tick/tick_phases.h"

namespace velmora::sim {

void queen_hour(World&) {}

}  // namespace velmora::sim
