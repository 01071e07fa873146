#pragma once
// Small helpers for tests that tick a World built by TestWorld: moving its clocks to just before
// a boundary, running ticks, and reading its event log.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "long_tests.h"
#include "support/test_world.h"
#include "world/world.h"

namespace velmora::sim::test {

// How far the long colony runs go, in one place: past the first hour after a day boundary, or
// in the sanitizer build, many times slower per tick, only a little way past the boundary.
inline constexpr uint64_t COLONY_RUN_TICKS = velmora::test::long_test_size<uint64_t>(700, 60);
// An established colony's run, long enough for foragers to bring food home and builders to dig.
inline constexpr uint64_t ESTABLISHED_RUN_TICKS =
    velmora::test::long_test_size<uint64_t>(2'000, 200);

// The site tick and the clock step, set independently (at pace 60 they differ).
inline void set_time(World& w, uint64_t site_tick, uint64_t clock_step, uint64_t pace = 1) {
  w.site.tick = site_tick;
  w.site.clock.tick = clock_step;
  w.site.pace_divisor = pace;
}

// A world whose next tick is the calendar step that takes the clock to `step` (STEPS_PER_HOUR
// for the first hour, STEPS_PER_DAY for the first day), at the given pace.
inline void just_before_step(World& w, uint64_t step, uint64_t pace = 1) {
  set_time(w, (step - 1) * pace, step - 1, pace);
}

// One tick, then the check that it left every store, grid and per-tile list in shape.
inline void tick_checked(World& w, bool owns_clock = true, bool owns_site = true) {
  w.tick(owns_clock, owns_site);
  EXPECT_EQ(w.check_shape(), "") << "after the tick to site tick " << w.site.tick;
}

inline void run_ticks(World& w, uint64_t n, bool owns_clock = true, bool owns_site = true) {
  for (uint64_t i = 0; i < n; ++i) tick_checked(w, owns_clock, owns_site);
}

inline std::vector<WorldEventKind> event_kinds(const World& w) {
  std::vector<WorldEventKind> kinds;
  for (const WorldEvent& e : w.events) kinds.push_back(e.kind);
  return kinds;
}

// Any map with sky reaches its first chamber at the first milestone check of a tick; a test that
// watches other events marks it reached so the milestone stays out of its log.
inline void first_chamber_seen(World& w) { w.first_chamber_reached = 1; }

// A navigation grid overwritten with a value no fill produces, to see whether a tick refilled it.
inline void spoil_home_grid(World& w) {
  std::fill(w.home_grid.values.begin(), w.home_grid.values.end(), 7);
}
inline bool home_grid_refilled(const World& w) {
  return w.home_grid.values[tile_index(0, MAP_HEIGHT - 1)] == DistanceGrid::UNREACHED;
}

// A calendar year and season, in clock steps.
inline constexpr uint64_t YEAR = 5'184'000;
inline constexpr uint64_t SEASON = 1'296'000;

}  // namespace velmora::sim::test
