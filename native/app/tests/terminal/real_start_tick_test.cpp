#include "real_start_tick.h"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

TEST(RealStartTick, LocalDatesOnTheCalendar) {
  const struct {
    int64_t year;
    uint32_t month, day, hour, minute;
    uint64_t tick;
  } cases[] = {
      {2023, 1, 1, 0, 0, 0},
      {2023, 3, 1, 12, 30, 842'700},      // day 59 scales to 58
      {2024, 3, 1, 12, 30, 857'100},      // the leap day moves March one day on
      {2024, 2, 29, 0, 0, 58 * 14'400},   // day 59: the leap day itself is not shifted
      {2024, 12, 31, 23, 59, 5'198'390},  // day 365 scales to 360, past the 360-day year
      {2023, 12, 31, 23, 59, 359 * 14'400 + 23 * 600 + 59 * 10},
      {1900, 3, 1, 0, 0, 58 * 14'400},                   // not a leap year
      {2000, 3, 1, 0, 0, 59 * 14'400},                   // a leap year
      {2023, 0, 1, 1, 0, 600},                           // month 0 reads as January
      {2023, 13, 31, 0, 0, 359 * 14'400},                // month 13 as December
      {2023, 2, 0, 0, 1, 31 * 360 / 365 * 14'400 + 10},  // day 0 as the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute);
    EXPECT_EQ(real_start_tick(c.year, c.month, c.day, c.hour, c.minute), c.tick);
  }
}

TEST(RealStartTick, OneClockReading) {
  platform::LocalTime now;
  now.year = 2024;
  now.month = 3;
  now.day = 1;
  now.hour = 12;
  now.minute = 30;
  now.second = 59;
  EXPECT_EQ(real_start_tick(now), 857'100u);
}

}  // namespace
}  // namespace velmora::app
