/*
 * Turns clock readings into the time elapsed since a stamp and into a simulation clock set to
 * local time. Without a local time the offset is 0, so the clock runs on UTC.
 */
#include "load_time.h"

namespace velmora::app {

// A clock reading of 0 counts as unknown. A stamp at or after now gives 0, where the unsigned
// subtraction would otherwise wrap to a huge value.
double elapsed_ms_since(const platform::Clocks& clocks, uint64_t stamp_ms) {
  const uint64_t now_ms = clocks.unix_time_ms();
  if (now_ms == 0 || stamp_ms >= now_ms) return 0.0;
  return static_cast<double>(now_ms - stamp_ms);
}

// Reads the local date and time as if they were UTC and subtracts the real time: 14:00 local at
// 12:00 UTC gives 7200.
int64_t utc_offset_seconds(const platform::LocalTime& now) {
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
