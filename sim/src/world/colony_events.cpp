/*
 * Compares weather and season before and after a step and logs each difference for one colony.
 */
#include "world/colony_events.h"

#include "stores/world_events.h"

namespace velmora::sim {

void push_weather_season_events(Colony& colony, uint64_t tick, Weather weather_before,
                                Weather weather_after, Season season_before, Season season_after) {
  // One payload and one position serve both events, so they differ only in kind and order.
  EventPayload payload;
  payload.colony = colony.colony_id;
  const TilePos at = colony.nest_entrance;
  if (weather_after != weather_before) {
    push_event(colony.events, tick, weather_event_kind(weather_after), at.x, at.y, payload);
  }
  if (season_after != season_before) {
    push_event(colony.events, tick, season_event_kind(season_after), at.x, at.y, payload);
  }
}

}  // namespace velmora::sim
