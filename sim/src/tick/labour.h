#pragma once
// The daily labour allocation, also run when a colony gets its starter brood and workers.

#include "world/world.h"

namespace velmora::sim {

// Hands out every ant's role anew: the role of its age class (young ants nurse, middle-aged ants
// build, old ants forage), then foragers, builders and soldiers topped up to their quotas, one
// nurse kept while larvae wait, surplus foragers turned builders, and every unwell worker sent
// back to nursing with a note in its ring of recent events. The queen always nurses and is never
// counted as a worker.
void allocate_labour(World& world);

}  // namespace velmora::sim
