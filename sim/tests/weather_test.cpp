/*
 * Checks the two sources of weather: the natural weather, fixed for each six-hour period by seed,
 * landscape and clock, and the hourly rolls for rain and extreme events. The natural weather is
 * compared with a draw worked out again here, so a change to that formula or to the order of its
 * cases must be made in both places. The rolls are instead counted over many hours and held to
 * their rates; with fixed seeds the counts come out the same on every run.
 */
#include "weather.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace velmora::sim {
namespace {

SimClock sandbox_at(uint64_t tick) {
  SimClock c;
  c.tick = tick;
  return c;
}

// The twelve-way draw of a 6-hour period, to check which weather each draw maps to.
uint64_t period_draw(uint64_t seed, Landscape l, uint64_t period) {
  uint64_t x = seed + period * 0xD1B54A32D192ED03ull;
  // The landscape sets the rotation, so landscapes sharing a seed and period get different draws;
  // the shifts below bring high bits down before the remainder is taken.
  x = std::rotl(x, static_cast<int>(static_cast<uint8_t>(l) + 7));
  return (x ^ (x >> 17) ^ (x >> 31)) % 12;
}

TEST(NaturalWeather, ConstantWithinASixHourPeriod) {
  for (const uint64_t seed : {0ull, 1ull, 12'345ull, 0xFFFF'FFFF'FFFF'FFFFull}) {
    for (uint64_t period = 0; period < 50; ++period) {
      // Period 2, for example, covers ticks 7,200 to 10,799; the checks take its first two ticks
      // and its last.
      const uint64_t first = period * 3'600;
      const Weather w = natural_weather(seed, Landscape::Meadow, sandbox_at(first));
      EXPECT_EQ(natural_weather(seed, Landscape::Meadow, sandbox_at(first + 1)), w);
      EXPECT_EQ(natural_weather(seed, Landscape::Meadow, sandbox_at(first + 3'599)), w);
    }
  }
}

TEST(NaturalWeather, DrawMapsToWeatherByLandscapeAndSeason) {
  const Landscape landscapes[] = {Landscape::Meadow, Landscape::WoodlandEdge, Landscape::SandyHeath,
                                  Landscape::Wetland};
  const Season seasons[] = {Season::Spring, Season::Summer, Season::Autumn, Season::Winter};
  std::array<int, 12> seen{};
  for (const Landscape l : landscapes) {
    for (const Season s : seasons) {
      for (uint64_t k = 0; k < 360; ++k) {
        // Periods inside the season of a Sandbox year.
        const uint64_t period = static_cast<uint64_t>(s) * 360 + k;
        const uint64_t r = period_draw(77, l, period);
        ++seen[r];
        Weather expected = Weather::Clear;
        // The order of these cases matters. A draw of 3 is rain in the wetland, a heatwave on the
        // summer heath, a cold snap in any other winter and wind otherwise. Wetland comes first,
        // so its winters lose those draws to rain.
        if (l == Landscape::Wetland && r < 4) {
          expected = Weather::Rain;
        } else if (l == Landscape::SandyHeath && r <= 3 && s == Season::Summer) {
          expected = Weather::Heatwave;
        } else if (r <= 3 && s == Season::Winter) {
          expected = Weather::ColdSnap;
        } else if (r <= 2) {
          expected = Weather::Rain;
        } else if (r <= 4) {
          expected = Weather::Wind;
        } else if (r <= 6) {
          expected = Weather::Overcast;
        }
        SCOPED_TRACE(testing::Message() << "landscape=" << int(l) << " period=" << period);
        ASSERT_EQ(natural_weather(77, l, sandbox_at(period * 3'600)), expected);
      }
    }
  }
  for (int count : seen) EXPECT_GT(count, 0);  // every draw value was exercised
}

TEST(NaturalWeather, WetlandNeverHasAColdSnap) {
  int rain = 0;
  for (uint64_t k = 0; k < 360; ++k) {
    const Weather w = natural_weather(5, Landscape::Wetland, sandbox_at((3 * 360 + k) * 3'600));
    EXPECT_NE(w, Weather::ColdSnap);
    rain += w == Weather::Rain;
  }
  // Four draws in twelve give rain, about 120 periods of 360, so the bound of 90 leaves room for
  // chance.
  EXPECT_GT(rain, 360 / 4);
}

TEST(NaturalWeather, FollowsTheRealCalendarSeason) {
  SimClock july;
  july.mode = ClockMode::Real;
  july.start_epoch = days_from_civil(2023, 7, 1) * 86'400;
  // Copied once mode and start are set, so the hemisphere alone separates the clocks: the same
  // July must bring heat to one and cold to the other.
  SimClock southern = july;
  southern.southern = 1;
  int heat = 0;
  int cold = 0;
  for (uint64_t period = 0; period < 400; ++period) {
    july.tick = southern.tick = period * 3'600;
    heat += natural_weather(9, Landscape::SandyHeath, july) == Weather::Heatwave;
    cold += natural_weather(9, Landscape::SandyHeath, southern) == Weather::ColdSnap;
  }
  EXPECT_GT(heat, 0);
  EXPECT_GT(cold, 0);
}

TEST(WeatherRolls, HappenAtTheirStatedRates) {
  int rain = 0;
  int heat = 0;
  int cold = 0;
  const uint64_t hours = 240'000;
  for (uint64_t h = 0; h < hours; ++h) {
    const uint64_t steps = h * STEPS_PER_HOUR;
    rain += rain_roll(4242, steps, h % 24);
    const uint8_t e = extreme_event_roll(4242, steps, h % 24);
    ASSERT_LE(e, EVENT_NONE);
    heat += e == EVENT_HEAT;
    cold += e == EVENT_COLD;
  }
  // One hour in 168 gives about 1,429 rains, allowed to stray by 143; one in 240 gives 1,000
  // extreme events, allowed 100.
  EXPECT_NEAR(rain, hours / 168.0, hours / 168.0 * 0.1);
  EXPECT_NEAR(heat + cold, hours / 240.0, hours / 240.0 * 0.1);
  EXPECT_NEAR(heat, cold, (heat + cold) * 0.15);
}

TEST(WeatherRolls, DependOnlyOnTheHourIndexAndHourOfDay) {
  for (uint64_t h = 0; h < 2'000; ++h) {
    const uint64_t steps = h * STEPS_PER_HOUR;
    // Six hours of 3,600 ticks make 600 an hour, so adding 599 reaches the hour's last step and
    // the roll must not change.
    EXPECT_EQ(rain_roll(3, steps, h % 24), rain_roll(3, steps + 599, h % 24));
    EXPECT_EQ(extreme_event_roll(3, steps, h % 24), extreme_event_roll(3, steps + 599, h % 24));
  }
}

}  // namespace
}  // namespace velmora::sim
