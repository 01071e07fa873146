/*
 * Copies what a frame says about the colony, its site and the dormant colonies out of the
 * simulation and into plain frame fields. The three put_ functions write separate fields and read
 * none of each other's, so their order is free. The roster does have an order:
 * order_colonies_by_id fills a list of pointers first, and colony_roster then turns that list into
 * briefs. Day, year and upgrade counts pass through sat_u16, so one too large for its field sticks
 * at the maximum instead of wrapping to a small number.
 */
#include "frame_colony_facts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "column_reads.h"
#include "numeric.h"

namespace velmora::app {

namespace {

using records::ColonyBrief;
using records::FrameSnapshot;
using records::SkyPhase;
using sim::TileMaterial;

// Clamps instead of narrowing: 65,536 becomes 65,535, where a bare cast would give 0.
uint16_t sat_u16(uint64_t n) {
  return n > std::numeric_limits<uint16_t>::max() ? std::numeric_limits<uint16_t>::max()
                                                  : static_cast<uint16_t>(n);
}

// The mean moisture and the Water tiles of the 25 x 25 tiles around the nest entrance, clipped
// to the grid. The sum runs row by row in 32-bit floats. Cells past the end of a grid cut short
// read as dry stone; over whole grids (the usual case) no cell is checked.
template <bool WHOLE>
void sum_nest_surroundings(const sim::SharedSite& site, uint32_t x0, uint32_t x1, uint32_t y0,
                           uint32_t y1, FrameSnapshot& f) {
  float sum = 0.0f;
  uint32_t water = 0;
  for (uint32_t y = y0; y <= y1; ++y) {
    for (uint32_t x = x0; x <= x1; ++x) {
      const size_t i = sim::tile_index(x, y);
      sum += at<WHOLE>(site.moisture, i);
      if (at<WHOLE>(site.tiles, i, TileMaterial::Stone) == TileMaterial::Water) ++water;
    }
  }
  // Both bounds are inclusive, hence the + 1. A full square divides by 25 * 25 = 625, one clipped
  // to columns 0 to 17 by 18 * 25 = 450. The caller passes only ranges with low <= high, so the
  // divisor is never zero.
  const uint32_t used = (x1 - x0 + 1) * (y1 - y0 + 1);
  f.nest_moisture = sum / static_cast<float>(used);
  f.nest_water_tiles = water;
}

// The values are matched to the fields of ColonyCounters by position alone, so this list must keep
// that struct's order. Two neighbours of the same type could be swapped without a compile error.
records::ColonyCounters colony_counters(const sim::Colony& c) {
  return records::ColonyCounters{c.soil_moved_total,
                                 c.most_open_regions,
                                 c.eggs_hatched,
                                 c.larvae_pupated,
                                 c.worker_distance,
                                 c.queen_distance,
                                 c.largest_midden,
                                 c.grooming_sessions_total,
                                 c.infections_caught_total,
                                 c.infections_survived_total,
                                 c.alates_reared,
                                 c.nuptial_flights,
                                 c.predators_seen,
                                 c.ants_killed_by_predators,
                                 c.trail_deposits_total,
                                 c.predator_attacks,
                                 c.predators_killed,
                                 c.drinking_visits_total,
                                 c.food_spoiled_total};
}

}  // namespace

FrameCalendar frame_calendar(const sim::SimClock& clock) {
  FrameCalendar c;
  c.hour_of_day = static_cast<uint8_t>(clock.hour());
  c.day_of_year = sat_u16(clock.day_of_year());
  c.year = sat_u16(clock.tick / sim::STEPS_PER_SANDBOX_YEAR);
  c.season = clock.season();
  // The three daytime ranges touch without gaps, so Night is what is left: hours 18 and later, and
  // 0 to 5.
  if (c.hour_of_day >= 6 && c.hour_of_day <= 8) {
    c.sky_phase = SkyPhase::SunRising;
  } else if (c.hour_of_day >= 9 && c.hour_of_day <= 14) {
    c.sky_phase = SkyPhase::SunHigh;
  } else if (c.hour_of_day >= 15 && c.hour_of_day <= 17) {
    c.sky_phase = SkyPhase::SunSetting;
  } else {
    c.sky_phase = SkyPhase::Night;
  }
  if (clock.is_sandbox()) {
    const uint64_t day = clock.tick / sim::STEPS_PER_DAY;
    // A sandbox moon runs on a plain 30-day cycle: day 45 gives 45 % 30 = 15, a phase of 0.5.
    c.moon_phase = static_cast<float>(day % 30) / 30.0f;
  } else {
    // 64-bit throughout: the phase of a date decades from the reference new moon needs it.
    const double months =
        (static_cast<double>(clock.clock_seconds()) - 947'182'440.0) / 86'400.0 / 29.530588853;
    // trunc rounds toward zero, so a clock before the reference leaves a negative fraction: -0.25
    // months gives -0.25, which the next line lifts to 0.75.
    double frac = months - std::trunc(months);
    if (frac < 0.0) frac += 1.0;
    c.moon_phase = static_cast<float>(frac);
  }
  return c;
}

uint32_t colony_maturity(uint32_t queen_age_ticks) {
  constexpr u128 START = 5'184'000;  // 60 days
  constexpr u128 SPAN = 20'736'000;  // 240 days
  const u128 a = queen_age_ticks;
  // The age is compared before subtracting because the type is unsigned, and a younger queen would
  // otherwise wrap to a huge value. The min holds the curve flat past 300 days.
  const u128 s = a <= START ? 0 : std::min(a - START, SPAN);
  // The smoothstep 3t^2 - 2t^3 in whole numbers, with t = s / SPAN. At 180 days s is half of SPAN,
  // so the rise is 1800 * 1/4 * 2 = 900 and the result 1,100. SPAN cubed is about 8.9e21, beyond
  // 64 bits, which is why the constants are u128.
  const u128 rise = (1800 * s * s * (3 * SPAN - 2 * s)) / (SPAN * SPAN * SPAN);
  return 200 + static_cast<uint32_t>(rise);
}

void put_nest_surroundings(const sim::World& world, FrameSnapshot& f) {
  // Cuts one axis of the square to the grid and tells whether anything is left. A centre at 5
  // gives 0 to 17; a centre at size + 11 still keeps the last column or row, and one at size + 12
  // gives low = size above high = size - 1, so false.
  const auto clip = [](uint16_t centre, uint32_t size, uint32_t& lo, uint32_t& hi) {
    lo = centre < 12 ? 0 : centre - 12u;
    hi = std::min(uint32_t{centre} + 12u, size - 1);
    return lo <= hi;
  };
  uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!clip(world.nest_entrance.x, sim::MAP_WIDTH, x0, x1) ||
      !clip(world.nest_entrance.y, sim::MAP_HEIGHT, y0, y1)) {
    f.nest_moisture = 0.0f;
    f.nest_water_tiles = 0;
    return;
  }
  const sim::SharedSite& site = world.site;
  // The far corner has the highest index in the square, so when both arrays reach it, every cell
  // can be read unchecked.
  const size_t last = sim::tile_index(x1, y1);
  if (last < site.moisture.size() && last < site.tiles.size()) {
    sum_nest_surroundings<true>(site, x0, x1, y0, y1, f);
  } else {
    sum_nest_surroundings<false>(site, x0, x1, y0, y1, f);
  }
}

void put_calendar_and_weather(const sim::World& world, FrameSnapshot& f) {
  const sim::SharedSite& site = world.site;
  f.clock_tick = site.clock.tick;
  const FrameCalendar cal = frame_calendar(site.clock);
  f.hour_of_day = cal.hour_of_day;
  f.day_of_year = cal.day_of_year;
  f.year = cal.year;
  f.season = cal.season;
  f.sky_phase = cal.sky_phase;
  f.moon_phase = cal.moon_phase;
  f.weather = site.current_weather();
  f.wind = site.wind;
  f.rain_outlook = site.rain_outlook;
  f.raining = site.raining != 0;
  f.temperature_event = site.event_active != 0;
  f.surface_temperature = world.surface_temperature();
}

void put_colony_facts(const sim::World& world, FrameSnapshot& f) {
  f.population = sat_u32(world.ants.size());
  f.granary = world.granary;
  f.eggs_laid = world.eggs_laid_total;
  f.workers_eclosed = world.workers_eclosed;
  f.deaths = world.deaths;
  f.food_gathered = world.food_delivered_total;
  f.counters = colony_counters(world);
  f.observation_points = world.observation_points;
  f.upgrades_owned = world.owned_upgrades;
  f.winters_survived = world.winters_survived;
  f.placed_upgrades = sat_u16(world.placed_upgrades.size());
  f.queen_alive = world.ants.is_live(world.queen);
  f.queen_reproductive_condition = world.queen_laying.laying_drive;
  // Reads queen_alive, set just above. Without a living queen her row is not looked up, and the
  // age of 0 gives the floor of 200.
  f.colony_maturity =
      f.queen_alive ? colony_maturity(col(world.ants.age, world.queen.row)) : colony_maturity(0);
}

void order_colonies_by_id(std::span<const sim::Colony> dormant,
                          std::vector<const sim::Colony*>& by_id) {
  // The list holds pointers into `dormant`, so it is good only while those colonies stay where
  // they are in memory.
  by_id.clear();
  for (const sim::Colony& c : dormant) by_id.push_back(&c);
  // A stable insertion sort: the list is a handful of colonies, and a stable_sort would take a
  // temporary buffer from the heap on every build.
  for (size_t i = 1; i < by_id.size(); ++i) {
    const sim::Colony* c = by_id[i];
    size_t j = i;
    // The strict > stops at an equal id, which keeps session order: ids 5, 2, 5 become 2, 5, 5
    // with the first 5 still ahead of the second.
    for (; j > 0 && by_id[j - 1]->colony_id > c->colony_id; --j) by_id[j] = by_id[j - 1];
    by_id[j] = c;
  }
}

records::SharedList<records::ColonyBrief> colony_roster(
    const std::vector<const sim::Colony*>& by_id, RowBuffers<records::ColonyBrief>& buffers) {
  const auto shared_roster = buffers.next();
  // Nothing here empties the list before the pushes, so this relies on next() handing over an
  // empty one.
  std::vector<ColonyBrief>& roster = *shared_roster;
  roster.reserve(by_id.size());
  for (const sim::Colony* c : by_id) {
    roster.push_back(
        ColonyBrief{std::string(records::FRAME_SPECIES), c->colony_id, sat_u32(c->ants.size())});
  }
  return shared_roster;
}

}  // namespace velmora::app
