#pragma once
// The weather of a shared site. The natural weather is a pure function of the world seed, the
// landscape, the season and the 6-hour period of the clock, so every colony and every replay
// sees the same sky. The hourly running state (wind, rain spells, heat and cold events, the
// running mean of a Real world's air temperature) lives in the SharedSite and is advanced by
// SharedSite::hourly_weather.

#include <cstdint>

#include "core/enums.h"
#include "site/clock.h"

namespace velmora::sim {

// A heat or cold event of the site's weather, or none. The site's current event and the
// colony's memory of the last one it reported share these values.
enum class ExtremeEvent : uint8_t { Heat = 0, Cold = 1, None = 2 };

inline constexpr uint32_t RAIN_SPELL_STEPS = 2'400;          // four hours
inline constexpr uint32_t EVENT_STEPS = 21'600;              // a day and a half
inline constexpr uint16_t RUNNING_MEAN_HOURS = 168;          // a week of samples
inline constexpr uint64_t STEPS_PER_WEATHER_PERIOD = 3'600;  // six hours

// One recorded hour of real weather.
struct SiteWeatherHour {
  int64_t hour_start = 0;  // Unix seconds (UTC) at the start of the hour
  Weather weather = Weather::Clear;
  float air_temp_c = 0.0f;
  friend bool operator==(const SiteWeatherHour&, const SiteWeatherHour&) = default;
};

Weather natural_weather(uint64_t seed, Landscape landscape, const SimClock& clock);

// True when a rain spell starts in the hour with index steps / 600 and the given hour of day.
bool rain_roll(uint64_t seed, uint64_t steps, uint64_t hour_of_day);

// Heat or Cold when a temperature event starts in that hour, else None.
ExtremeEvent extreme_event_roll(uint64_t seed, uint64_t steps, uint64_t hour_of_day);

}  // namespace velmora::sim
