/*
 * Turns clock readings into the time a save lay untouched, a civil local time and an anchored
 * calendar, with UTC or a zero offset standing in where no local reading exists.
 */
#include "load_time.h"

#include "numeric.h"

namespace velmora::app {

double elapsed_ms_since(const platform::Clocks& clocks, uint64_t stamp_ms) {
  const uint64_t now_ms = clocks.unix_time_ms();
  // Both values are unsigned, so this test must precede the subtraction: a stamp of 5,000 against
  // a now of 3,000 would wrap to a huge gap.
  if (now_ms == 0 || stamp_ms >= now_ms) return 0.0;
  return static_cast<double>(now_ms - stamp_ms);
}

platform::LocalTime local_reading(const platform::Clocks& clocks) {
  if (const auto local = clocks.local_now()) return *local;
  const auto secs = static_cast<int64_t>(clocks.unix_time_ms() / 1000);
  // For example, 90,061 seconds give day 1 and second of day 3,661, which is 01:01:01.
  const sim::CivilDate date = sim::civil_from_days(floor_div(secs, 86'400));
  const int64_t second_of_day = floor_mod(secs, 86'400);
  platform::LocalTime now;
  now.year = date.year;
  now.month = date.month;
  now.day = date.day;
  now.hour = static_cast<uint32_t>(second_of_day / 3'600);
  now.minute = static_cast<uint32_t>(second_of_day / 60 % 60);
  now.second = static_cast<uint32_t>(second_of_day % 60);
  now.unix_seconds = secs;
  return now;
}

int64_t utc_offset_seconds(const platform::LocalTime& now) {
  // The civil fields are counted as if they were UTC, so the difference is the offset: 02:00 on 1
  // January 1970 at instant 0 gives 7,200.
  const int64_t local_seconds = sim::days_from_civil(now.year, now.month, now.day) * 86'400 +
                                int64_t{now.hour} * 3'600 + int64_t{now.minute} * 60 +
                                int64_t{now.second};
  return local_seconds - now.unix_seconds;
}

sim::SimClock local_time_offset(const platform::Clocks& clocks, uint64_t stamp_ms, uint64_t step) {
  const auto now = clocks.local_now();
  const int64_t offset = now ? utc_offset_seconds(*now) : 0;
  sim::SimClock clock;
  clock.start_epoch = static_cast<int64_t>(stamp_ms / 1000) + offset;
  clock.start_tick = static_cast<int64_t>(step);
  clock.tick = step;
  clock.mode = sim::ClockMode::Real;
  clock.utc_offset_minutes = static_cast<int32_t>(offset / 60);
  clock.southern = 0;
  return clock;
}

}  // namespace velmora::app
