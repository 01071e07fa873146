// TODO: replay the hours of time away; until it is built a catch-up changes nothing.

#include "tick/offline.h"

namespace velmora::sim {

OfflineReport World::catch_up_offline(double) { return {}; }

}  // namespace velmora::sim
