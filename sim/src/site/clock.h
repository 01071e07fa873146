#pragma once
// The calendar of a shared site. One clock step is 6 simulated seconds. A Sandbox clock counts
// steps on an invented 360-day year; a Real clock follows the civil calendar from a recorded
// start instant, optionally with a location for true sunrise and sunset.

#include <cstdint>
#include <optional>

#include "core/enums.h"

namespace velmora::sim {

// The night light of a full moon; a new moon gives none.
inline constexpr float FULL_MOON_LIGHT = 0.85f;

inline constexpr uint64_t SECONDS_PER_STEP = 6;
inline constexpr uint64_t STEPS_PER_HOUR = 600;
inline constexpr uint64_t STEPS_PER_DAY = 14'400;
inline constexpr uint64_t STEPS_PER_SEASON = 1'296'000;
inline constexpr uint64_t SANDBOX_YEAR_DAYS = 360;
inline constexpr uint64_t STEPS_PER_SANDBOX_YEAR = STEPS_PER_DAY * SANDBOX_YEAR_DAYS;

// The clock's own mode word, distinct from the world's Real/Sandbox setting: only Sandbox is
// Sandbox, and bit 0 says a location is present. Other values may be held and are read by
// those two rules.
enum class ClockMode : int32_t { Real = 0, RealWithLocation = 1, Sandbox = 2 };

// Whether it is winter: decided (No, Yes) by a Real world's air temperature, or derived from
// the season.
enum class WinterOverride : uint8_t { No = 0, Yes = 1, FromCalendar = 2 };

// A proleptic Gregorian date. The year is 64-bit: clock seconds from saturated ticks lie far
// outside the range of the standard library's calendar types.
struct CivilDate {
  int64_t year = 1970;
  uint32_t month = 1;  // 1..12
  uint32_t day = 1;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Day 0 is 1970-01-01; exact for negative day numbers too.
CivilDate civil_from_days(int64_t day_number);
int64_t days_from_civil(int64_t year, uint32_t month, uint32_t day);

// Local sunrise and sunset in minutes after midnight, each in [0, 1440).
struct SunTimes {
  float sunrise = 0.0f;
  float sunset = 0.0f;
};

// The general solar position formulas for a 1-based day of the year; none during polar day or
// night. Degrees north and east positive; the offset is local time minus UTC in minutes.
std::optional<SunTimes> sunrise_sunset(uint32_t day, float latitude, float longitude,
                                       int32_t utc_offset_minutes);

struct SimClock {
  // Real only: local civil time in seconds since 1970-01-01 00:00 at start_tick (Unix seconds
  // plus the UTC offset).
  int64_t start_epoch = 0;
  // Real only: the clock step at which start_epoch holds.
  int64_t start_tick = 0;
  ClockMode mode = ClockMode::Sandbox;
  float latitude = 0.0f;   // degrees north
  float longitude = 0.0f;  // degrees east
  int32_t utc_offset_minutes = 0;
  uint8_t southern = 0;  // 1 shifts the seasons by two
  uint64_t tick = 0;     // clock steps since the clock was made
  WinterOverride winter_override = WinterOverride::FromCalendar;

  bool is_sandbox() const { return mode == ClockMode::Sandbox; }
  bool has_location() const { return (static_cast<int32_t>(mode) & 1) != 0; }

  // start_epoch + 6 x (tick - start_tick), wrapping.
  int64_t clock_seconds() const;
  uint32_t minute_of_day() const;  // 0..1439
  uint32_t hour() const;           // 0..23
  int64_t day_number() const;      // days since 1970-01-01, rounded down
  CivilDate civil_date() const;
  Season season() const;
  uint64_t day_of_year() const;

  bool is_daylight() const;
  bool is_winter() const;
  // 1.0 by day; moonlight by night, FULL_MOON_LIGHT at full moon and 0 at new moon.
  float ambient_light() const;
  // Sunlight in [0, 1]; none at all while it rains.
  float sunlight(bool raining) const;
  // Air or soil temperature in degrees C at a row before weather and landscape apply.
  float temperature_at_depth(uint16_t row) const;

  friend bool operator==(const SimClock&, const SimClock&) = default;

 private:
  std::optional<SunTimes> sun_times() const;
};

// exp(row / -60): how strongly the surface's seasonal and daily swings, and the weather, reach
// a row.
float depth_fade(uint16_t row);

}  // namespace velmora::sim
