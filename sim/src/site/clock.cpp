/*
 * Derives calendar, sun, moonlight and temperature from the clock's tick. Outside the sandbox a
 * tick becomes Unix seconds, then a day number and a civil date, and with a location the sunrise
 * and sunset of that day. For hours, seasons, day of the year and light, the sandbox divides the
 * tick itself and uses neither start time nor location. The methods store nothing, so each answer
 * is computed afresh from the fields.
 */
#include "site/clock.h"

#include <cmath>

#include "numeric.h"

namespace velmora::sim {

namespace {

constexpr int64_t SECONDS_PER_DAY = 86'400;
// A known new moon, in Unix seconds, and the mean synodic month in days.
constexpr double NEW_MOON_EPOCH = 947'182'440.0;
constexpr double SYNODIC_MONTH_DAYS = 29.530588853;
constexpr float TWO_PI = 6.2831855f;

// Seasonal offset of the surface temperature, by season.
constexpr float SEASON_OFFSET_C[4] = {0.0f, 10.0f, 0.0f, -10.0f};

// The 24-hour curve shared by the night fallback of sunlight: 1 at noon, 0 at midnight.
float noon_curve(uint32_t hour) {
  return (std::cos(((static_cast<float>(hour) - 12.0f) * TWO_PI) / 24.0f) + 1.0f) * 0.5f;
}

bool six_to_eighteen(uint32_t hour) { return hour >= 6 && hour < 18; }

}  // namespace

// Days to civil date over 400-year eras of 146,097 days, with years counted from 1 March so
// that the leap day falls at the end of the counting year.
CivilDate civil_from_days(int64_t day_number) {
  // Moves the origin from 1 January 1970 to 1 March of year 0. Day 0 gives era 4, doe 135080, yoe
  // 369, doy 306 and mp 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
  const int64_t z = day_number + 719'468;
  // Integer division truncates toward zero, so a negative z is lowered first: z = -1 gives era -1
  // and doe 146096 rather than a negative doe.
  const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const int64_t doe = z - era * 146'097;                                         // [0, 146096]
  const int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                   // [0, 365]
  // The five months from March hold 31 + 30 + 31 + 30 + 31 = 153 days, and the pattern repeats
  // from August.
  const int64_t mp = (5 * doy + 2) / 153;                                        // [0, 11]
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{yoe + era * 400 + (month <= 2 ? 1 : 0), static_cast<uint32_t>(month),
                   static_cast<uint32_t>(day)};
}

// The inverse of civil_from_days, using the same March-based year. month and day are not checked
// here.
int64_t days_from_civil(int64_t year, uint32_t month, uint32_t day) {
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t m = month;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<int64_t>(day) - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468;
}

std::optional<SunTimes> sunrise_sunset(uint32_t day, float latitude, float longitude,
                                       int32_t utc_offset_minutes) {
  const double g = (static_cast<double>(day) - 1.0) * 0.01721420632103996;
  const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) -
                      0.006758 * std::cos(2.0 * g) + 0.000907 * std::sin(2.0 * g) -
                      0.002697 * std::cos(3.0 * g) + 0.00148 * std::sin(3.0 * g);
  const double phi = static_cast<double>(latitude) * 0.017453292519943295;
  // cos(90.833 degrees): the sun's centre half a degree below the horizon, for refraction.
  const double c =
      -0.014538080502496963 / (std::cos(phi) * std::cos(decl)) - std::tan(phi) * std::tan(decl);
  if (!(std::fabs(c) <= 1.0)) return std::nullopt;  // polar day or night, or not a number
  const double eq_time = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                   0.014615 * std::cos(2.0 * g) - 0.040849 * std::sin(2.0 * g));
  const double hour_angle = std::acos(c) * 57.29577951308232;
  const double lon = static_cast<double>(longitude);
  const double offset = static_cast<double>(utc_offset_minutes);
  auto wrap_day = [](double minutes) {
    // fmod keeps the sign, so -30 minutes has to be lifted to 1410. Each time is wrapped by
    // itself, so sunset can come out below sunrise and callers must allow for it.
    double r = std::fmod(minutes, 1440.0);
    if (r < 0.0) r += 1440.0;
    return static_cast<float>(r);
  };
  // 720 is noon in minutes, and each degree is worth 4. With an hour angle of 90, longitude 15,
  // offset 60 and eq_time 0, rise is 720 - 420 + 60 = 360, or 06:00.
  const double rise = 720.0 - 4.0 * (lon + hour_angle) - eq_time + offset;
  const double set = 720.0 - 4.0 * (lon - hour_angle) - eq_time + offset;
  return SunTimes{wrap_day(rise), wrap_day(set)};
}

float depth_fade(uint16_t row) { return std::exp(static_cast<float>(row) / -60.0f); }

int64_t SimClock::clock_seconds() const {
  // Unsigned arithmetic wraps by definition where signed overflow would be undefined, and a tick
  // before start_tick still comes out as an earlier time.
  const uint64_t steps = tick - static_cast<uint64_t>(start_tick);
  return static_cast<int64_t>(static_cast<uint64_t>(start_epoch) + SECONDS_PER_STEP * steps);
}

uint32_t SimClock::minute_of_day() const {
  return static_cast<uint32_t>(floor_mod(clock_seconds(), SECONDS_PER_DAY) / 60);
}

uint32_t SimClock::hour() const {
  if (is_sandbox()) return static_cast<uint32_t>((tick / STEPS_PER_HOUR) % 24);
  return minute_of_day() / 60;
}

int64_t SimClock::day_number() const { return floor_div(clock_seconds(), SECONDS_PER_DAY); }

CivilDate SimClock::civil_date() const { return civil_from_days(day_number()); }

Season SimClock::season() const {
  if (is_sandbox()) return static_cast<Season>((tick / STEPS_PER_SEASON) & 3);
  const uint32_t month = civil_date().month;
  uint8_t s = 3;  // December to February
  if (month >= 3 && month <= 5) {
    s = 0;
  } else if (month >= 6 && month <= 8) {
    s = 1;
  } else if (month >= 9 && month <= 11) {
    s = 2;
  }
  // Flipping this bit swaps spring with autumn and summer with winter: July's 1 becomes 3.
  if (southern == 1) s ^= 2;
  return static_cast<Season>(s);
}

uint64_t SimClock::day_of_year() const {
  if (is_sandbox()) return (tick / STEPS_PER_DAY) % SANDBOX_YEAR_DAYS;
  const int64_t days = day_number();
  // Counts from zero, so 1 January is 0; sun_times adds the 1 that sunrise_sunset expects.
  const int64_t ordinal = days - days_from_civil(civil_from_days(days).year, 1, 1);
  return ordinal < 0 ? 0 : static_cast<uint64_t>(ordinal);
}

std::optional<SunTimes> SimClock::sun_times() const {
  return sunrise_sunset(static_cast<uint32_t>(day_of_year() + 1), latitude, longitude,
                        utc_offset_minutes);
}

bool SimClock::is_daylight() const {
  if (!is_sandbox() && has_location()) {
    if (const auto sun = sun_times()) {
      const float m = static_cast<float>(minute_of_day());
      if (sun->sunset >= sun->sunrise) return sun->sunrise <= m && m < sun->sunset;
      return m >= sun->sunrise || m < sun->sunset;  // the local day spans midnight
    }
  }
  return six_to_eighteen(hour());
}

bool SimClock::is_winter() const {
  // An override other than FromCalendar decides by its low bit, odd meaning winter. It does not
  // reach season(), so temperature_at_depth ignores it.
  if (winter_override != WinterOverride::FromCalendar) return (to_byte(winter_override) & 1) != 0;
  return season() == Season::Winter;
}

float SimClock::ambient_light() const {
  if (is_daylight()) return 1.0f;
  float phase = 0.0f;
  if (is_sandbox()) {
    // The sandbox moon has a 30-day cycle that starts dark: on day 15 the phase is 0.5 and the
    // light (1 + 1) * 0.5 * 0.85 = 0.85.
    phase = static_cast<float>((tick / STEPS_PER_DAY) % 30) / 30.0f;
  } else {
    const double months = (static_cast<double>(clock_seconds()) - NEW_MOON_EPOCH) /
                          static_cast<double>(SECONDS_PER_DAY) / SYNODIC_MONTH_DAYS;
    double r = std::fmod(months, 1.0);
    if (r < 0.0) r += 1.0;
    phase = static_cast<float>(r);
  }
  return (1.0f - std::cos(phase * TWO_PI)) * 0.5f * 0.85f;
}

float SimClock::sunlight(bool raining) const {
  if (raining) return 0.0f;
  float light = 0.0f;
  bool by_sun = false;
  if (!is_sandbox() && has_location()) {
    const auto sun = sun_times();
    // The strict comparison keeps the divisor below from being zero and leaves days that wrap past
    // midnight to the noon curve. by_sun is set before the daylight test, so night stays at 0
    // instead of falling back to that curve.
    if (sun && sun->sunset > sun->sunrise) {
      by_sun = true;
      const float m = static_cast<float>(minute_of_day());
      if (sun->sunrise <= m && m < sun->sunset) {
        light = std::sin((m - sun->sunrise) / (sun->sunset - sun->sunrise) * 3.1415927f);
      }
    }
  }
  if (!by_sun) light = noon_curve(hour());
  return fclamp(light, 0.0f, 1.0f);
}

float SimClock::temperature_at_depth(uint16_t row) const {
  const float fade = depth_fade(row);
  const float season_offset = SEASON_OFFSET_C[static_cast<uint8_t>(season()) & 3];
  const float daily =
      std::cos(((static_cast<float>(hour()) - 14.0f) * TWO_PI) / 24.0f) * 8.0f * 0.5f * fade;
  // Both swings fade with depth around a constant 15. In winter at 14:00, row 0 has 15 - 10 + 4 =
  // 9, while row 60, with a fade of about 0.37, has about 12.8.
  return 15.0f + season_offset * fade + daily;
}

}  // namespace velmora::sim
