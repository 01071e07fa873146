#pragma once
// Catching up on the time a loaded save lay untouched, in whole game hours, before anyone sees
// the restored colony.

#include "runner.h"
#include "tick/offline.h"

namespace velmora::app {

// Advances the World, or every colony of the shared site, by the whole hours in `elapsed_ms`
// (one game hour a minute away in a Sandbox world, an hour in a Real one; capped) and publishes
// the caught-up frame. A time that gives no hour changes nothing, not even the frame.
sim::OfflineSummary apply_offline(Runner& runner, double elapsed_ms);

}  // namespace velmora::app
