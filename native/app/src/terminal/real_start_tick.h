#pragma once
// Where a Real world starts on its 360-day calendar: the local date and time of its founding,
// scaled from the civil year. Reading the local clock is the caller's; this is the arithmetic.

#include <cstdint>

#include "system_time.h"

namespace velmora::app {

// The tick of local year, month, day, hour and minute: the day of the civil year (from 0, leap
// day counted from March) scaled by 360/365 and rounded down, at 14,400 ticks a day, 600 an hour
// and 10 a minute. A month of 0 reads as January and one above 12 as December; a day of 0 as the
// first. 31 December of a leap year lands one day past the 360-day year, as the scaling gives.
uint64_t real_start_tick(int64_t year, uint32_t month, uint32_t day, uint32_t hour,
                         uint32_t minute);

// The same for one reading of the local clock; seconds are not used.
uint64_t real_start_tick(const platform::LocalTime& now);

}  // namespace velmora::app
