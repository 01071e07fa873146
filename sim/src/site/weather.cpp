/*
 * Derives the natural weather from the seed and clock, and advances a site's wind, rain,
 * temperature events and winter state hour by hour. Each rain or event roll seeds its own
 * generator from the hour's key, so asking about a future hour disturbs no later roll.
 * weather_hour updates the real-air mean first, then either applies the override or moves wind,
 * rain and events in turn. Running it twice for one hour would shorten spells twice, which is why
 * hourly_weather checks the step count before calling it.
 */
#include "site/weather.h"

#include <algorithm>
#include <bit>

#include "core/rng.h"
#include "numeric.h"
#include "site/site.h"

namespace velmora::sim {

namespace {

constexpr float RAIN_CHANCE = 0.005952381f;   // one hour in 168
constexpr float EVENT_CHANCE = 0.004166667f;  // one hour in 240
constexpr float WIND_STEP = 0.15f;
constexpr float OVERRIDE_WIND = 0.8f;
constexpr float RAINING_OUTLOOK = 0.55f;
// Winter starts when the running mean falls below the lower threshold and ends only when it
// climbs past the upper one, so a mean hovering near 10 degrees does not flip it every hour.
constexpr float WINTER_BELOW_C = 10.0f;
constexpr float WINTER_ENDS_AT_C = 10.5f;

// Ends any rain spell and temperature event and clears the rain outlook: what an override of the
// weather does to the natural weather's running state.
void end_spells(SharedSite& s) {
  s.raining = 0;
  s.event_active = 0;
  s.rain_ticks_left = 0;
  s.event_kind = ExtremeEvent::None;
  s.event_ticks_left = 0;
  s.rain_outlook = 1.0f;
}

// Steps within one hour share a key, as 600 to 1199 all give hour index 1. The differing spread
// keeps the rain and event rolls of an hour apart; the sums wrap as unsigned arithmetic.
uint64_t roll_key(uint64_t seed, uint64_t steps, uint64_t hour_of_day, uint64_t spread) {
  return seed + (hour_of_day << 32) + (steps / STEPS_PER_HOUR) * spread;
}

}  // namespace

Weather natural_weather(uint64_t seed, Landscape landscape, const SimClock& clock) {
  const uint64_t period = clock.tick / STEPS_PER_WEATHER_PERIOD;
  uint64_t x = seed + period * 0xD1B54A32D192ED03ull;
  x = std::rotl(x, static_cast<int>((static_cast<uint32_t>(landscape) + 7) % 64));
  x = x ^ (x >> 17) ^ (x >> 31);
  const uint64_t r = x % 12;
  // The order of these tests decides overlaps: a Wetland rains on r of 0 to 3 even in winter,
  // ahead of the cold snap. Where no special case applies, 0 to 2 is rain, 3 and 4 wind, 5 and 6
  // overcast, and 7 to 11 clear.
  if (landscape == Landscape::Wetland && r < 4) return Weather::Rain;
  const Season season = clock.season();
  if (landscape == Landscape::SandyHeath && r <= 3 && season == Season::Summer) {
    return Weather::Heatwave;
  }
  if (r <= 3 && season == Season::Winter) return Weather::ColdSnap;
  if (r <= 2) return Weather::Rain;
  if (r <= 4) return Weather::Wind;
  if (r <= 6) return Weather::Overcast;
  return Weather::Clear;
}

bool rain_roll(uint64_t seed, uint64_t steps, uint64_t hour_of_day) {
  ColonyRng rng = ColonyRng::from_seed(roll_key(seed, steps, hour_of_day, GOLDEN_GAMMA));
  return rng.next_unit_f32() < RAIN_CHANCE;
}

ExtremeEvent extreme_event_roll(uint64_t seed, uint64_t steps, uint64_t hour_of_day) {
  ColonyRng rng = ColonyRng::from_seed(roll_key(seed, steps, hour_of_day, 0x7F4A7C159E3779B9ull));
  if (!(rng.next_unit_f32() < EVENT_CHANCE)) return ExtremeEvent::None;
  return rng.next_unit_f32() < 0.5f ? ExtremeEvent::Heat : ExtremeEvent::Cold;
}

void SharedSite::hourly_weather() {
  if (steps() % STEPS_PER_HOUR != 0) return;
  weather_hour();
}

void SharedSite::weather_hour() {
  const uint64_t step = steps();

  // This runs ahead of the override's early return, so the mean keeps taking samples while an
  // override is set.
  if (!clock.is_sandbox() && real_air_temp) {
    const uint16_t n = std::min(sat_inc(real_sample_count), RUNNING_MEAN_HOURS);
    real_sample_count = n;
    float x = *real_air_temp;
    // An incremental mean: with a mean of 10, a 20th sample of 12 moves it to 10.1. Once n stops
    // at 168, each new hour weighs 1/168 and older readings fade gradually.
    if (real_air_mean) x = (x - *real_air_mean) / static_cast<float>(n) + *real_air_mean;
    real_air_mean = x;
    const bool winter_now = (to_byte(clock.winter_override) & 1) != 0;
    // The threshold depends on the state before this hour: a mean of 10.2 keeps a winter going but
    // does not start one.
    const float threshold = winter_now ? WINTER_ENDS_AT_C : WINTER_BELOW_C;
    clock.winter_override = x < threshold ? WinterOverride::Yes : WinterOverride::No;
  }

  if (weather_override) {
    end_spells(*this);
    wind = *weather_override == Weather::Wind ? OVERRIDE_WIND : 0.0f;
    return;
  }

  ColonyRng gust = ColonyRng::from_seed(seed + step * 0x5555555555555555ull + 111);
  const float u = gust.next_unit_f32();
  wind = fclamp(wind + (u * 2.0f - 1.0f) * WIND_STEP, -1.0f, 1.0f);

  const uint64_t hour_of_day = (step / STEPS_PER_HOUR) % 24;
  if (raining != 0) {
    rain_outlook = RAINING_OUTLOOK;
    if (rain_roll(seed, step, hour_of_day)) {
      // A successful roll during rain restarts the spell at its full length instead of adding to
      // it.
      rain_ticks_left = RAIN_SPELL_STEPS;
    } else {
      const uint32_t before = rain_ticks_left;
      rain_ticks_left = sat_sub(before, static_cast<uint32_t>(STEPS_PER_HOUR));
      // The old count is tested because the subtraction stops at zero. Without a renewal, 2400
      // falls to 1800, 1200 and 600, and the fourth hour ends the rain.
      if (before <= STEPS_PER_HOUR) raining = 0;
    }
  } else {
    rain_outlook = 1.0f;
    for (uint64_t i = 1; i <= 6; ++i) {
      const uint64_t ahead = step + STEPS_PER_HOUR * i;
      if (rain_roll(seed, ahead, (ahead / STEPS_PER_HOUR) % 24)) {
        // The nearer the rain, the lower the outlook: 0.55 for the next hour, 0.775 for four hours
        // ahead and 0.925 for six.
        rain_outlook = (static_cast<float>(i - 1) / -6.0f + 1.0f) * -0.45f + 1.0f;
        break;
      }
    }
    if (rain_roll(seed, step, hour_of_day)) {
      raining = 1;
      rain_ticks_left = RAIN_SPELL_STEPS;
    }
  }

  if (event_active != 0) {
    const uint32_t before = event_ticks_left;
    event_ticks_left = sat_sub(before, static_cast<uint32_t>(STEPS_PER_HOUR));
    if (before <= STEPS_PER_HOUR) {
      event_active = 0;
      event_kind = ExtremeEvent::None;
    }
  } else {
    const ExtremeEvent kind = extreme_event_roll(seed, step, hour_of_day);
    if (kind != ExtremeEvent::None) {
      event_active = 1;
      event_kind = kind;
      event_ticks_left = EVENT_STEPS;
    }
  }
}

void SharedSite::apply_weather_override(std::optional<Weather> w) {
  weather_override = w;
  // Spells end before the temperatures are rewritten, since temperature_inputs would otherwise
  // still add the offset of a running event.
  if (w) end_spells(*this);
  fields.write_temperature(clock, temperature_inputs());
}

}  // namespace velmora::sim
