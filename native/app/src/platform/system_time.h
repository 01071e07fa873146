#pragma once
// The three clocks: wall-clock time for stamps and elapsed time, the local civil time for a
// Real calendar, and a monotonic clock for measuring durations. None of them may steer the
// simulation; they feed stamps, catch-up lengths and timings only.

#include <chrono>
#include <cstdint>
#include <optional>

namespace velmora::platform {

// Milliseconds since 1970-01-01 UTC; 0 while the clock reads an earlier time.
uint64_t unix_time_ms();

// Durations of work: never steps back when the wall clock is set.
using MonotonicClock = std::chrono::steady_clock;

// One reading of the local wall clock. The civil fields and the instant come from the same
// reading, so the offset derived from them is exact: reading local time and UTC separately
// can straddle a second and be off by one.
struct LocalTime {
  int64_t year = 1970;
  uint32_t month = 1;  // 1..12
  uint32_t day = 1;    // 1..31
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;       // 0..60 (60 during a leap second)
  int64_t unix_seconds = 0;  // the instant read, whole seconds since 1970 UTC
};

// The local civil time now, in the zone of TZ or the system's setting; none when the system
// cannot express the current instant as a local date.
std::optional<LocalTime> local_now();

}  // namespace velmora::platform
