#pragma once
// The arithmetic of the setup command's rival list, apart from the handler that shows and edits
// the pending setup (run_setup_command, in terminal_handlers.h).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "setup/world_setup.h"

namespace velmora::app {

// The colony seed of the rival with `colony_id` in a world of `world_seed`: a pure function of
// the two, so a new world seed gives every rival a new seed and its id keeps them apart.
// Wrapping 64-bit arithmetic.
uint64_t rival_seed(uint64_t world_seed, uint32_t colony_id);

// Removes the rival at `index` (below the list's length: the caller checks), the later ones
// moving up in order. Ids and seeds of the others stay as they were.
void remove_setup_rival(std::vector<sim::ColonySetup>& rivals, size_t index);

}  // namespace velmora::app
