#pragma once
// The wall-clock side of a Real world: the local time now, how long a save lay untouched, and a
// Real calendar anchored so that it stands at a given moment in today's local time zone.

#include <cstdint>

#include "clocks.h"
#include "site/clock.h"
#include "system_time.h"

namespace velmora::app {

// Milliseconds from a Unix time in milliseconds to the clocks' now: 0 when the stamp lies in the
// future and 0 while the wall clock reads a time before 1970.
double elapsed_ms_since(const platform::Clocks& clocks, uint64_t stamp_ms);

// The local civil time the clocks read now; without a local reading the UTC time stands in, with
// its instant, so that its offset is 0.
platform::LocalTime local_reading(const platform::Clocks& clocks);

// Local time minus UTC in seconds, from the civil fields and the instant of one reading.
int64_t utc_offset_seconds(const platform::LocalTime& now);

// A Real calendar without location: its start epoch is the stamp in whole seconds plus the
// local offset the clocks read now, it stands at that moment at `step` (start tick and clock tick
// both `step`), with the offset in minutes truncated toward zero and the northern hemisphere. When
// the system cannot tell the local time, the offset is 0.
sim::SimClock local_time_offset(const platform::Clocks& clocks, uint64_t stamp_ms, uint64_t step);

}  // namespace velmora::app
