/*
 * Converts a local date and time to a tick by finding the day of the civil year, scaling it to the
 * shorter calendar and adding the time of day.
 */
#include "real_start_tick.h"

#include <algorithm>
#include <array>

namespace velmora::app {

namespace {

constexpr std::array<uint64_t, 12> DAYS_BEFORE_MONTH = {0,   31,  59,  90,  120, 151,
                                                        181, 212, 243, 273, 304, 334};
constexpr uint64_t CIVIL_YEAR_DAYS = 365;
constexpr uint64_t CALENDAR_YEAR_DAYS = 360;
constexpr uint64_t TICKS_PER_DAY = 14'400;
constexpr uint64_t TICKS_PER_HOUR = 600;
constexpr uint64_t TICKS_PER_MINUTE = 10;

bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

uint64_t real_start_tick(int64_t year, uint32_t month, uint32_t day, uint32_t hour,
                         uint32_t minute) {
  const uint32_t m = std::clamp<uint32_t>(month, 1, 12);
  // The check for 0 keeps the unsigned subtraction from wrapping.
  uint64_t day_of_year = DAYS_BEFORE_MONTH[m - 1] + (day > 0 ? day - 1 : 0);
  if (m >= 3 && is_leap_year(year)) ++day_of_year;
  // Multiplying first keeps the precision: 15 July 2023 is day 195, and 195 * 360 / 365 gives 192,
  // where dividing first would give 0.
  const uint64_t scaled_day = day_of_year * CALENDAR_YEAR_DAYS / CIVIL_YEAR_DAYS;
  return scaled_day * TICKS_PER_DAY + uint64_t{hour} * TICKS_PER_HOUR +
         uint64_t{minute} * TICKS_PER_MINUTE;
}

uint64_t real_start_tick(const platform::LocalTime& now) {
  return real_start_tick(now.year, now.month, now.day, now.hour, now.minute);
}

}  // namespace velmora::app
