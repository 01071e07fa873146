#pragma once
// The one way an ant dies, whatever kills it: the death test of the tick, a predator, a rival.

#include <cstddef>
#include <optional>

#include "numeric.h"
#include "site/site.h"
#include "stores/world_events.h"
#include "world/colony_fields.h"

namespace velmora::sim {

// At or below this an ant's health has failed.
inline constexpr float HEALTH_FLOOR = FLOAT_EPSILON;

// The ant at `row` of the colony dies on `tile`: a corpse it carries is dropped there with its
// flags cleared, its own corpse is added, the colony's oldest death age is raised, the ant is
// removed (the last ant moves into its row), the colony logs AntDied, or QueenDied for its queen,
// and counts the death. The colony may be dormant: the site is passed on its own.
//
// A predator's kill passes the payload of its attack: the colony then logs PredatorKilledAnt and
// the death event both with that payload. Otherwise the death event names the ant, its colony,
// its role and the cause.
void die(Colony& colony, SharedSite& site, size_t row, DeathCause cause, TilePos tile,
         const std::optional<EventPayload>& attack = std::nullopt);

}  // namespace velmora::sim
