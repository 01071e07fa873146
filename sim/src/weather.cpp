/*
 * Derives weather purely from the seed and the time, keeping no state between calls, so equal
 * inputs give equal weather. natural_weather mixes bits directly, while the two hourly rolls each
 * seed a short-lived generator from roll_key.
 */
#include "weather.h"

#include <bit>

#include "rng.h"

namespace velmora::sim {

namespace {

constexpr float RAIN_CHANCE = 0.005952381f;   // one hour in 168
constexpr float EVENT_CHANCE = 0.004166667f;  // one hour in 240

// The integer division gives every step within an hour the same key, so repeating a roll in that
// hour repeats its result.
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
  // The order of these tests matters, with r in 0..11: a winter r of 2 is a cold snap before the
  // general rain test can claim it.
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

uint8_t extreme_event_roll(uint64_t seed, uint64_t steps, uint64_t hour_of_day) {
  ColonyRng rng = ColonyRng::from_seed(roll_key(seed, steps, hour_of_day, 0x7F4A7C159E3779B9ull));
  if (!(rng.next_unit_f32() < EVENT_CHANCE)) return EVENT_NONE;
  return rng.next_unit_f32() < 0.5f ? EVENT_HEAT : EVENT_COLD;
}

}  // namespace velmora::sim
