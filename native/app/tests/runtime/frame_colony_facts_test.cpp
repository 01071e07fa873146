/*
 * Checks the surroundings of the nest, the calendar and the maturity threshold that a frame
 * reports for a colony. The surroundings test builds a chain of frames, each based on the one
 * before, so a sum or count wrongly carried over would show as a mismatch. The other two tests
 * pass table rows one at a time to frame_calendar and colony_maturity, with no state kept between
 * rows. Expected values are compared exactly, floats included.
 */
#include "frame_colony_facts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "frame_builder.h"
#include "support/test_world.h"

namespace velmora::app {
namespace {

using records::FrameSnapshot;
using records::SkyPhase;
using sim::TestWorld;
using sim::World;

// Every build shows the nest's surroundings as the square holds them then: any change in it,
// and a move of the entrance, shows in the next frame. The start's moisture is 0 everywhere and
// no tile is Water.
TEST(FrameColonyFacts, NestSurroundingsFollowEveryChangeOfTheirSquare) {
  World w = TestWorld::chamber_and_shaft().build();
  w.nest_entrance = sim::TilePos{100, 40};  // the square is x 88..112, y 28..52
  const auto wet = [&](uint32_t x, uint32_t y, float m) {
    w.site.moisture[sim::tile_index(x, y)] = m;
  };
  // The steps build on each other and must run in this order: each one changes the same World, and
  // its expected values include what earlier steps left behind. For example, the 0.5 written
  // outside the square at x 113 counts for nothing at first, but is picked up once the entrance
  // moves.
  const struct {
    const char* what;
    std::function<void()> change;
    float moisture_sum;  // over the 625 tiles
    uint32_t water;
  } steps[] = {
      {"unchanged", [] {}, 0.0f, 0},
      {"moisture in the square's last tile", [&] { wet(112, 52, 0.75f); }, 0.75f, 0},
      {"moisture outside the square", [&] { wet(113, 52, 0.5f); }, 0.75f, 0},
      {"a Water tile in the square's first row",
       [&] { w.site.tiles[sim::tile_index(88, 28)] = sim::TileMaterial::Water; }, 0.75f, 1},
      {"moisture that differs only in its sign of zero", [&] { wet(100, 40, -0.0f); }, 0.75f, 1},
      {"the entrance moves one tile east",
       [&] {
         // The square now covers x 89..113. It gains the 0.5 at (113, 52) and keeps the 0.75 at
         // (112, 52), which gives 1.25, while the Water tile at x 88 drops out. Cutting the grid
         // at row 45 then loses both wet tiles. Growing it again fills only the new cells with
         // 1.0, so rows 45..52 add 8 * 25 = 200.
         w.nest_entrance = sim::TilePos{101, 40};
       },
       1.25f, 0},
      {"the moisture grid is cut short in the square",
       [&] { w.site.moisture.resize(sim::tile_index(0, 45)); }, 0.0f, 0},
      {"the moisture grid is whole again, its rows 45 on wet",
       [&] { w.site.moisture.resize(sim::GRID_CELLS, 1.0f); }, 200.0f, 0},
  };
  FrameScratch scratch;
  FrameSnapshot last = build_frame_snapshot(w, nullptr, 0, {}, FrameBasis::whole(), scratch);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    last = build_frame_snapshot(w, nullptr, 1, {}, FrameBasis::whole(&last), scratch);
    EXPECT_EQ(last.nest_moisture, step.moisture_sum / 625.0f);
    EXPECT_EQ(last.nest_water_tiles, step.water);
  }
}

TEST(FrameColonyFacts, CalendarOfSandboxAndRealClocks) {
  // Sandbox time runs at 600 ticks an hour and 14,400 a day, so tick 8,400 is 14:00. Tick
  // 5,184,000 is day 360, where the year turns to 1 and the moon, half way round at day 15, has
  // completed whole cycles and reads 0 again.
  const auto sandbox = [](uint64_t tick) {
    sim::SimClock c;
    c.tick = tick;
    return c;
  };
  const auto real = [](int64_t epoch, uint8_t southern) {
    sim::SimClock c;
    c.mode = sim::ClockMode::Real;
    c.start_epoch = epoch;
    c.southern = southern;
    return c;
  };
  const struct {
    const char* name;
    sim::SimClock clock;
    uint8_t hour;
    SkyPhase sky;
    sim::Season season;
    float moon;
    uint16_t year;
  } cases[] = {
      {"sandbox start", sandbox(0), 0, SkyPhase::Night, sim::Season::Spring, 0.0f, 0},
      {"sandbox 06:00", sandbox(3'600), 6, SkyPhase::SunRising, sim::Season::Spring, 0.0f, 0},
      {"sandbox 14:00", sandbox(8'400), 14, SkyPhase::SunHigh, sim::Season::Spring, 0.0f, 0},
      {"sandbox 17:00", sandbox(10'200), 17, SkyPhase::SunSetting, sim::Season::Spring, 0.0f, 0},
      {"sandbox day 15", sandbox(14'400 * 15), 0, SkyPhase::Night, sim::Season::Spring, 0.5f, 0},
      {"sandbox year 1", sandbox(5'184'000), 0, SkyPhase::Night, sim::Season::Spring, 0.0f, 1},
      {"sandbox summer", sandbox(1'296'000), 0, SkyPhase::Night, sim::Season::Summer, 0.0f, 0},
      // The reference new moon, 2000-01-06 18:14 UTC.
      {"real new moon", real(947'182'440, 0), 18, SkyPhase::Night, sim::Season::Winter, 0.0f, 0},
      // An hour before 1970: the hour and the month come from floor division.
      {"real before 1970", real(-3'600, 0), 23, SkyPhase::Night, sim::Season::Winter,
       static_cast<float>((-3600.0 - 947'182'440.0) / 86'400.0 / 29.530588853 -
                          std::trunc((-3600.0 - 947'182'440.0) / 86'400.0 / 29.530588853) + 1.0),
       0},
      {"real southern", real(-3'600, 1), 23, SkyPhase::Night, sim::Season::Summer,
       static_cast<float>((-3600.0 - 947'182'440.0) / 86'400.0 / 29.530588853 -
                          std::trunc((-3600.0 - 947'182'440.0) / 86'400.0 / 29.530588853) + 1.0),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameCalendar cal = frame_calendar(c.clock);
    EXPECT_EQ(cal.hour_of_day, c.hour);
    EXPECT_EQ(cal.sky_phase, c.sky);
    EXPECT_EQ(cal.season, c.season);
    EXPECT_EQ(cal.moon_phase, c.moon);
    EXPECT_EQ(cal.year, c.year);
    // The phase is a fraction of a cycle: a full turn must wrap to 0 and not reach 1. Times before
    // the reference new moon give a negative remainder, which is why the expected values of those
    // rows add 1.
    EXPECT_GE(cal.moon_phase, 0.0f);
    EXPECT_LT(cal.moon_phase, 1.0f);
  }
}

// Maturity stays at 200 up to age 5,184,000, then eases up to 2,000 at 25,920,000 and is held
// there, even for the largest age. Half way along the 20,736,000 between them, smoothstep(0.5) =
// 0.5 gives 200 + 0.5 * 1,800 = 1,100.
TEST(FrameColonyFacts, ColonyMaturityRisesFromTwoHundredToTwoThousand) {
  const struct {
    uint32_t age;
    uint32_t maturity;
  } cases[] = {
      {0, 200},
      {5'184'000, 200},
      {5'184'000 + 10'368'000, 1'100},  // half way: smoothstep 0.5
      {25'920'000, 2'000},
      {std::numeric_limits<uint32_t>::max(), 2'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "age=" << c.age);
    EXPECT_EQ(colony_maturity(c.age), c.maturity);
  }
}

}  // namespace
}  // namespace velmora::app
