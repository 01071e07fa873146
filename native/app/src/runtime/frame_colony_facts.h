#pragma once
// The frame's facts of the colony and its site: the calendar and sky, the weather, the colony's
// counts and counters, the nest's surroundings, and the roster of the dormant colonies.

#include <cstdint>
#include <span>
#include <vector>

#include "frame_scratch.h"
#include "frame_snapshot.h"
#include "site/clock.h"
#include "world/world.h"

namespace velmora::app {

// The calendar and sky of a clock, as a frame shows them.
struct FrameCalendar {
  uint8_t hour_of_day = 0;
  uint16_t day_of_year = 0;
  uint16_t year = 0;
  sim::Season season = sim::Season::Spring;
  records::SkyPhase sky_phase = records::SkyPhase::Night;
  float moon_phase = 0.0f;
};
FrameCalendar frame_calendar(const sim::SimClock& clock);

// 200 for a colony whose queen is 60 days old or younger, rising along a smoothstep to 2,000 at
// 300 days.
uint32_t colony_maturity(uint32_t queen_age_ticks);

// The site's clock, calendar and weather.
void put_calendar_and_weather(const sim::World& world, records::FrameSnapshot& f);

// The active colony's counts, counters, upgrades and queen.
void put_colony_facts(const sim::World& world, records::FrameSnapshot& f);

// The mean moisture and the Water tiles of the 25 x 25 tiles around the nest entrance, clipped
// to the grid; both zero for an entrance whose square lies wholly off the grid.
void put_nest_surroundings(const sim::World& world, records::FrameSnapshot& f);

// Refills `by_id` with the dormant colonies by ascending id, in session order among equal ids.
void order_colonies_by_id(std::span<const sim::Colony> dormant,
                          std::vector<const sim::Colony*>& by_id);

// One brief per dormant colony, in the order of `by_id`.
records::SharedList<records::ColonyBrief> colony_roster(
    const std::vector<const sim::Colony*>& by_id, RowBuffers<records::ColonyBrief>& buffers);

}  // namespace velmora::app
