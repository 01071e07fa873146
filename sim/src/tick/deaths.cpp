// Corpse ageing and the death test.
// TODO: build them; until then corpses keep their age and no ant dies.

#include "tick/tick_phases.h"

namespace velmora::sim {

void age_corpses(World&) {}

void run_death_test(World&) {}

}  // namespace velmora::sim
