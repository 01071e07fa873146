/*
 * Reads the system's real-time clock as a millisecond count or as local calendar fields; setting
 * that clock can move either backwards.
 */
#include "system_time.h"

#include <time.h>

namespace velmora::platform {

uint64_t unix_time_ms() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

std::optional<LocalTime> local_now() {
  // localtime_r alone may keep the zone it saw first; tzset picks up a changed TZ.
  ::tzset();
  const time_t now = ::time(nullptr);
  tm local{};
  if (now == static_cast<time_t>(-1) || ::localtime_r(&now, &local) == nullptr) return std::nullopt;
  LocalTime t;
  // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
  t.year = int64_t{local.tm_year} + 1900;
  t.month = static_cast<uint32_t>(local.tm_mon + 1);
  t.day = static_cast<uint32_t>(local.tm_mday);
  t.hour = static_cast<uint32_t>(local.tm_hour);
  t.minute = static_cast<uint32_t>(local.tm_min);
  t.second = static_cast<uint32_t>(local.tm_sec);
  // Taken from the reading that produced the fields, so both describe the same second.
  t.unix_seconds = static_cast<int64_t>(now);
  return t;
}

}  // namespace velmora::platform
