#pragma once
// Site-wide notices as one colony receives them.

#include <cstdint>

#include "core/enums.h"
#include "world/colony_fields.h"

namespace velmora::sim {

// Announces a change of weather, then a change of season, in the colony's own log: each event
// names the colony, lies on its nest entrance and carries the given site tick. Nothing is logged
// for what did not change; the weather always comes first, so a reader sees the weather that
// ushered in a season before the season itself.
void push_weather_season_events(Colony& colony, uint64_t tick, Weather weather_before,
                                Weather weather_after, Season season_before, Season season_after);

}  // namespace velmora::sim
