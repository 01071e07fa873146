// The coarse hours of a colony during a catch-up.
// TODO: build the laying, brood development, ageing and deaths of the coarse hour; until then an
// offline hour leaves the colony as it is and reports nothing.

#include "tick/offline.h"

namespace velmora::sim {

OfflineBroodHour offline_hour_brood(World&) { return {}; }

uint32_t offline_hour_ants(World&) { return 0; }

}  // namespace velmora::sim
