/*
 * Checks that a save's UTC stamp and tick become a Real clock in the local zone, and that time
 * since a stamp is counted from the current clock.
 */
#include "load_time.h"

#include <gtest/gtest.h>

#include "scoped_zone.h"

namespace velmora::app {
namespace {

TEST(LocalTimeOffset, AnchorsARealCalendarAtTheStampInTheLocalZone) {
  // POSIX zone strings state what to add to local time to reach UTC, so EST5 is -300 minutes:
  // 1,699,999,200 - 18,000 = 1,699,981,200. The stamp's 123 ms are dropped.
  const struct {
    const char* zone;
    int32_t minutes;
    int64_t start_epoch;
  } cases[] = {
      {"<+0530>-5:30", 330, 1'700'019'000},
      {"EST5", -300, 1'699'981'200},
      {"UTC0", 0, 1'699'999'200},
      {"<-0001>0:01:30", -1, 1'699'999'110},  // -90 s: minutes truncate toward zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    platform::ScopedZone zone(c.zone);
    const sim::SimClock clock = local_time_offset(platform::Clocks{}, 1'699'999'200'123, 7);
    EXPECT_EQ(clock.utc_offset_minutes, c.minutes);
    EXPECT_EQ(clock.start_epoch, c.start_epoch);
    EXPECT_EQ(clock.start_tick, 7);
    EXPECT_EQ(clock.tick, 7u);
    EXPECT_EQ(clock.mode, sim::ClockMode::Real);
    EXPECT_EQ(clock.southern, 0);
    // The calendar reads the save's local wall-clock time.
    EXPECT_EQ(clock.clock_seconds(), c.start_epoch);
  }
}

TEST(ElapsedMsSince, CountsOnlyTimeThatHasPassed) {
  // The clock moves on between this reading and the calls below, so past stamps are checked
  // against lower bounds.
  const uint64_t now = platform::unix_time_ms();
  EXPECT_EQ(elapsed_ms_since(platform::Clocks{}, now + 3'600'000), 0.0);  // a stamp from the future
  EXPECT_GE(elapsed_ms_since(platform::Clocks{}, now - 5'000), 5'000.0);
  EXPECT_GE(elapsed_ms_since(platform::Clocks{}, 0), static_cast<double>(now));
}

}  // namespace
}  // namespace velmora::app
