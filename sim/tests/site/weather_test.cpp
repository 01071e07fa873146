/*
 * Checks the weather on two levels. The free functions derive natural weather, rain rolls and
 * extreme events from their arguments alone, so tests can call them for any hour in any order. On
 * top of them, hourly_weather carries state from one hour to the next: rain spell, event, outlook,
 * wind, running mean and winter flag. Helpers search the rolls for an hour with the wanted
 * outcome, and the stateful update is then run at that hour. The override tests check that forced
 * weather clears the rain and event state.
 */
#include "site/weather.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "site/site.h"
#include "support/site_fixtures.h"

namespace velmora::sim {
namespace {

using test::sandbox_at;

// The twelve-way draw of a 6-hour period, to check which weather each draw maps to.
uint64_t period_draw(uint64_t seed, Landscape l, uint64_t period) {
  // Repeats the mixing that natural_weather is expected to use, so the two must change together.
  // The sum wraps on overflow, which is well defined for unsigned integers. The landscape changes
  // only the rotation, from 7 to 10 bits, and the result is 0 to 11.
  uint64_t x = seed + period * 0xD1B54A32D192ED03ull;
  x = std::rotl(x, static_cast<int>(static_cast<uint8_t>(l) + 7));
  return (x ^ (x >> 17) ^ (x >> 31)) % 12;
}

TEST(NaturalWeather, ConstantWithinASixHourPeriod) {
  for (const uint64_t seed : {0ull, 1ull, 12'345ull, 0xFFFF'FFFF'FFFF'FFFFull}) {
    for (uint64_t period = 0; period < 50; ++period) {
      // Six hours of 600 steps make 3600. The checks take the first, second and last step of each
      // period, and the largest seed makes the 64-bit arithmetic wrap.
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
        // The order of the branches is the rule. Wetland comes first, so it gets Rain even in
        // winter; the seasonal cases come next, then the general ones. A draw of 3 is Rain on
        // Wetland, Heatwave on SandyHeath in summer, ColdSnap on Meadow in winter and Wind on
        // Meadow in spring. Draws of 7 to 11 stay Clear, or 5 to 11 without the Overcast branch.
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
  // Four draws in twelve give Rain on Wetland, about 120 of the 360 winter periods, so more than
  // 90 leaves room for chance.
  EXPECT_GT(rain, 360 / 4);
}

// Both clocks share start and tick and differ only in the southern flag. On SandyHeath a Heatwave
// needs summer and a ColdSnap needs winter, so July must count as summer in one and winter in the
// other.
TEST(NaturalWeather, FollowsTheRealCalendarSeason) {
  SimClock july;
  july.mode = ClockMode::Real;
  july.start_epoch = days_from_civil(2023, 7, 1) * 86'400;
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

// Rain is expected once in 168 hours and an event once in 240: about 1429 and 1000 hits in 240000
// hours, each allowed to be 10 percent off. Heat and Cold may differ by 15 percent of their sum,
// such as 575 against 425. The seed is fixed, so the counts are the same on every run.
TEST(WeatherRolls, HappenAtTheirStatedRates) {
  int rain = 0;
  int heat = 0;
  int cold = 0;
  const uint64_t hours = 240'000;
  for (uint64_t h = 0; h < hours; ++h) {
    const uint64_t steps = h * STEPS_PER_HOUR;
    rain += rain_roll(4242, steps, h % 24);
    const ExtremeEvent e = extreme_event_roll(4242, steps, h % 24);
    // None has to stay the largest value of the enum for this range check to hold.
    ASSERT_LE(e, ExtremeEvent::None);
    heat += e == ExtremeEvent::Heat;
    cold += e == ExtremeEvent::Cold;
  }
  EXPECT_NEAR(rain, hours / 168.0, hours / 168.0 * 0.1);
  EXPECT_NEAR(heat + cold, hours / 240.0, hours / 240.0 * 0.1);
  EXPECT_NEAR(heat, cold, (heat + cold) * 0.15);
}

TEST(WeatherRolls, DependOnlyOnTheHourIndexAndHourOfDay) {
  for (uint64_t h = 0; h < 2'000; ++h) {
    const uint64_t steps = h * STEPS_PER_HOUR;
    // Step 599 of an hour must roll the same as step 0, so a caller need not hit the exact start
    // of the hour.
    EXPECT_EQ(rain_roll(3, steps, h % 24), rain_roll(3, steps + 599, h % 24));
    EXPECT_EQ(extreme_event_roll(3, steps, h % 24), extreme_event_roll(3, steps + 599, h % 24));
  }
}

// A small site: the grids are full-size, the terrain does not matter to the weather.
SharedSite weather_site(uint64_t seed) {
  return SharedSite::create(seed,
                            Terrain{std::vector<TileMaterial>(GRID_CELLS, TileMaterial::Stone),
                                    std::vector<float>(GRID_CELLS, 0.0f)});
}

// Runs the hourly update at the start of hour `hour` (site tick = steps with pace 1).
void run_hour(SharedSite& s, uint64_t hour) {
  // Moves only the site tick; s.clock stays where the test left it.
  s.tick = hour * STEPS_PER_HOUR;
  s.hourly_weather();
}

// The first hour at or after `from` in which the rolls of `seed` start rain (or an event) and
// the next `quiet` hours roll nothing.
std::optional<uint64_t> find_hour(uint64_t seed, uint64_t from, int quiet, bool event) {
  // Passes h % 24 as the hour of day, because the rolls take it as a separate argument.
  auto rolls = [&](uint64_t h) {
    return event ? extreme_event_roll(seed, h * STEPS_PER_HOUR, h % 24) != ExtremeEvent::None
                 : rain_roll(seed, h * STEPS_PER_HOUR, h % 24);
  };
  // The search gives up after 200000 hours, so callers assert that they got a value. With quiet at
  // 0 the inner loop does not run and the first hour that rolls is returned.
  for (uint64_t h = from; h < from + 200'000; ++h) {
    if (!rolls(h)) continue;
    bool calm = true;
    for (int k = 1; k <= quiet && calm; ++k) calm = !rolls(h + static_cast<uint64_t>(k));
    if (calm) return h;
  }
  return std::nullopt;
}

// The wind serves as the sign that an update ran. With a pace of 60 the hour is judged by steps,
// not ticks: tick 35940 is step 599 and does nothing, tick 36000 is step 600 and acts.
TEST(HourlyWeather, ActsOnlyOnTheHourOfEnvironmentSteps) {
  SharedSite s = weather_site(5);
  s.tick = 599;
  s.hourly_weather();
  EXPECT_EQ(s.wind, 0.0f);
  s.pace_divisor = 60;
  s.tick = 599 * 60;  // step 599
  s.hourly_weather();
  EXPECT_EQ(s.wind, 0.0f);
  s.tick = 600 * 60;  // step 600
  s.hourly_weather();
  EXPECT_NE(s.wind, 0.0f);
}

TEST(HourlyWeather, OverrideFreezesTheWeatherState) {
  const struct {
    Weather override_weather;
    float wind;
  } cases[] = {{Weather::Wind, 0.8f}, {Weather::Rain, 0.0f}, {Weather::Clear, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt_name(c.override_weather));
    SharedSite s = weather_site(5);
    // Every field starts away from its resting value, with hours left on both countdowns, so the
    // zeros below must come from the override and not from a spell that ran out.
    s.raining = 1;
    s.rain_ticks_left = 1'800;
    s.event_active = 1;
    s.event_kind = ExtremeEvent::Heat;
    s.event_ticks_left = 6'000;
    s.rain_outlook = 0.55f;
    s.wind = -0.3f;
    s.weather_override = c.override_weather;
    run_hour(s, 10);
    EXPECT_EQ(s.wind, c.wind);
    EXPECT_EQ(s.raining, 0);
    EXPECT_EQ(s.rain_ticks_left, 0u);
    EXPECT_EQ(s.event_active, 0);
    EXPECT_EQ(s.event_kind, ExtremeEvent::None);
    EXPECT_EQ(s.event_ticks_left, 0u);
    EXPECT_EQ(s.rain_outlook, 1.0f);
  }
}

TEST(HourlyWeather, UnrenewedRainSpellEndsFourHoursLater) {
  const uint64_t seed = 31;
  // Four quiet hours are needed, because a roll in any of them would refill the countdown and move
  // the end of the spell.
  const auto start = find_hour(seed, 0, 4, /*event=*/false);
  ASSERT_TRUE(start.has_value());
  SharedSite s = weather_site(seed);
  run_hour(s, *start);
  EXPECT_EQ(s.raining, 1);
  EXPECT_EQ(s.rain_ticks_left, RAIN_SPELL_STEPS);
  for (uint64_t k = 1; k <= 3; ++k) {
    run_hour(s, *start + k);
    EXPECT_EQ(s.raining, 1) << "hour +" << k;
    EXPECT_EQ(s.rain_outlook, 0.55f);
    // The countdown loses 600 steps per hourly update. After three updates 600 are left, and the
    // fourth brings it to zero and stops the rain.
    EXPECT_EQ(s.rain_ticks_left, RAIN_SPELL_STEPS - 600 * k);
  }
  run_hour(s, *start + 4);
  EXPECT_EQ(s.raining, 0);
  EXPECT_EQ(s.rain_ticks_left, 0u);
}

TEST(HourlyWeather, ARollDuringASpellRenewsIt) {
  const uint64_t seed = 31;
  const auto roll = find_hour(seed, 0, 0, /*event=*/false);
  ASSERT_TRUE(roll.has_value());
  SharedSite s = weather_site(seed);
  s.raining = 1;
  s.rain_ticks_left = 600;  // would end this hour without the roll
  run_hour(s, *roll);
  EXPECT_EQ(s.raining, 1);
  EXPECT_EQ(s.rain_ticks_left, RAIN_SPELL_STEPS);
}

TEST(HourlyWeather, OutlookFallsAsRainApproaches) {
  const uint64_t seed = 31;
  // Starting at hour 10 keeps *rain - i from wrapping below zero, as the longest lead is 6.
  const auto rain = find_hour(seed, 10, 0, /*event=*/false);
  ASSERT_TRUE(rain.has_value());
  // One hour ahead the outlook is 0.55, and each further hour adds 0.075: a lead of 3 gives 0.55 +
  // 2 * 0.075 = 0.7.
  const float expected[] = {0.55f, 0.625f, 0.7f, 0.775f, 0.85f, 0.925f};
  for (uint64_t i = 1; i <= 6; ++i) {
    // Skip lead times for which an earlier hour also rolls rain.
    bool earlier = false;
    // Covers the hours strictly between now and the rain. A roll there would be the nearer rain
    // and would set the outlook instead.
    for (uint64_t j = 1; j < i; ++j) {
      const uint64_t h = *rain - i + j;
      earlier = earlier || rain_roll(seed, h * STEPS_PER_HOUR, h % 24);
    }
    const uint64_t now = *rain - i;
    // A roll in the current hour would start a spell at once, and the test expects no rain yet.
    if (earlier || rain_roll(seed, now * STEPS_PER_HOUR, now % 24)) continue;
    SCOPED_TRACE(testing::Message() << "lead " << i);
    SharedSite s = weather_site(seed);
    run_hour(s, now);
    EXPECT_FLOAT_EQ(s.rain_outlook, expected[i - 1]);
    EXPECT_EQ(s.raining, 0);
  }
}

TEST(HourlyWeather, EventLastsThirtySixHours) {
  const uint64_t seed = 8;
  const auto start = find_hour(seed, 0, 0, /*event=*/true);
  ASSERT_TRUE(start.has_value());
  SharedSite s = weather_site(seed);
  run_hour(s, *start);
  ASSERT_EQ(s.event_active, 1);
  const ExtremeEvent kind = s.event_kind;
  EXPECT_NE(kind, ExtremeEvent::None);
  // The update that starts the event leaves the full countdown. It is still running at +35 and
  // reaches zero at +36, when the kind goes back to None as well.
  EXPECT_EQ(s.event_ticks_left, EVENT_STEPS);
  for (uint64_t k = 1; k < 36; ++k) {
    run_hour(s, *start + k);
    ASSERT_EQ(s.event_active, 1) << "hour +" << k;
    EXPECT_EQ(s.event_kind, kind);
  }
  run_hour(s, *start + 36);
  EXPECT_EQ(s.event_active, 0);
  EXPECT_EQ(s.event_kind, ExtremeEvent::None);
  EXPECT_EQ(s.event_ticks_left, 0u);
  // The next event can start the hour after: an event roll at +37 is honoured.
  SharedSite t = weather_site(seed);
  const auto next = find_hour(seed, *start + 1, 0, /*event=*/true);
  ASSERT_TRUE(next.has_value());
  t.event_active = 1;
  t.event_kind = ExtremeEvent::Cold;
  // With 600 steps left, the update at next - 1 uses up the old event, so the roll at next can
  // start a new one.
  t.event_ticks_left = 600;
  run_hour(t, *next - 1);
  EXPECT_EQ(t.event_active, 0);
  run_hour(t, *next);
  EXPECT_EQ(t.event_active, 1);
}

TEST(HourlyWeather, WindWandersWithinItsRange) {
  SharedSite s = weather_site(2);
  float prev = s.wind;
  for (uint64_t h = 0; h < 5'000; ++h) {
    run_hour(s, h);
    ASSERT_GE(s.wind, -1.0f);
    ASSERT_LE(s.wind, 1.0f);
    // The wind moves by at most 0.15 per hour. The extra 1e-6 absorbs float rounding in the
    // subtraction.
    ASSERT_LE(std::fabs(s.wind - prev), 0.15f + 1e-6f);
    prev = s.wind;
  }
}

TEST(HourlyWeather, RealRunningMeanCapsAtAWeekOfSamples) {
  SharedSite s = weather_site(5);
  s.clock.mode = ClockMode::Real;
  s.real_air_temp = 20.0f;
  run_hour(s, 1);
  EXPECT_EQ(s.real_sample_count, 1);
  EXPECT_EQ(s.real_air_mean, 20.0f);
  EXPECT_EQ(s.clock.winter_override, WinterOverride::No);
  s.real_air_temp = 4.0f;
  // The second sample has a weight of one half: (20 + 4) / 2 = 12.
  run_hour(s, 2);
  EXPECT_EQ(s.real_sample_count, 2);
  EXPECT_EQ(s.real_air_mean, 12.0f);
  for (uint64_t h = 3; h < 300; ++h) run_hour(s, h);
  EXPECT_EQ(s.real_sample_count, RUNNING_MEAN_HOURS);
  // At the cap a new sample counts for 1 / 168 of its distance from the mean: 10 + (178 - 10) /
  // 168 = 11.
  s.real_air_mean = 10.0f;
  s.real_air_temp = 178.0f;
  run_hour(s, 300);
  EXPECT_EQ(s.real_sample_count, RUNNING_MEAN_HOURS);
  EXPECT_FLOAT_EQ(*s.real_air_mean, 11.0f);
}

// The gap between the two limits stops winter from flickering when the mean hovers near one of
// them. A mean of 9.9 turns winter on and 10.5 turns it off, while 10.2 keeps a previous Yes or
// No. FromCalendar has no earlier decision to keep and becomes No.
TEST(HourlyWeather, WinterHysteresis) {
  const struct {
    WinterOverride before;
    float mean;
    WinterOverride after;
  } cases[] = {
      {WinterOverride::Yes, 10.2f, WinterOverride::Yes},
      {WinterOverride::No, 10.2f, WinterOverride::No},
      {WinterOverride::FromCalendar, 10.2f, WinterOverride::No},
      {WinterOverride::No, 9.9f, WinterOverride::Yes},
      {WinterOverride::Yes, 10.5f, WinterOverride::No},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "before=" << int(c.before) << " mean=" << c.mean);
    SharedSite s = weather_site(5);
    s.clock.mode = ClockMode::RealWithLocation;
    s.clock.winter_override = c.before;
    // The sample equals the mean, so the update leaves the mean unchanged and the decision rests
    // on the table's value.
    s.real_air_temp = c.mean;
    s.real_air_mean = c.mean;
    run_hour(s, 1);
    EXPECT_EQ(s.clock.winter_override, c.after);
  }
}

// Both conditions are needed: a real clock and a real reading. With only one of them, neither the
// mean nor the winter flag is touched.
TEST(HourlyWeather, SandboxOrMissingRealAirKeepsTheMean) {
  SharedSite sandbox = weather_site(5);
  sandbox.real_air_temp = 3.0f;
  run_hour(sandbox, 1);
  EXPECT_FALSE(sandbox.real_air_mean.has_value());
  EXPECT_EQ(sandbox.clock.winter_override, WinterOverride::FromCalendar);
  SharedSite real = weather_site(5);
  real.clock.mode = ClockMode::Real;
  run_hour(real, 1);
  EXPECT_EQ(real.real_sample_count, 0);
  EXPECT_EQ(real.clock.winter_override, WinterOverride::FromCalendar);
}

TEST(WeatherOverride, ClearsTheStateAndRebuildsTemperature) {
  SharedSite s = weather_site(0);
  s.clock.tick = 14 * STEPS_PER_HOUR;
  s.raining = 1;
  s.rain_ticks_left = 1'200;
  s.event_active = 1;
  s.event_kind = ExtremeEvent::Heat;
  s.event_ticks_left = 600;
  s.rain_outlook = 0.55f;
  s.wind = 0.4f;
  // The old Heat event must be gone before the temperature is rebuilt, or its 8 degrees would
  // still be in the surface value. Seed 0 is Meadow and adds nothing, so 19 - 5 = 14 degrees,
  // which normalises to 0.
  s.apply_weather_override(Weather::ColdSnap);
  EXPECT_EQ(s.current_weather(), Weather::ColdSnap);
  EXPECT_EQ(s.raining, 0);
  EXPECT_EQ(s.rain_ticks_left, 0u);
  EXPECT_EQ(s.event_active, 0);
  EXPECT_EQ(s.event_kind, ExtremeEvent::None);
  EXPECT_EQ(s.event_ticks_left, 0u);
  EXPECT_EQ(s.rain_outlook, 1.0f);
  EXPECT_EQ(s.wind, 0.4f);  // until the next hourly update
  EXPECT_EQ(s.fields.temperature[tile_index(0, 0)], normalised_temperature(19.0f - 5.0f));
  EXPECT_EQ(s.fields.oxygen[tile_index(0, 0)], 0.08f);  // only temperature is rebuilt

  s.raining = 1;
  s.apply_weather_override(std::nullopt);  // clearing the override keeps the state
  EXPECT_EQ(s.weather_override, std::nullopt);
  EXPECT_EQ(s.raining, 1);
  EXPECT_EQ(s.current_weather(), natural_weather(0, s.landscape, s.clock));
  // Clearing the override still rebuilds the temperature, now with the offset of the natural
  // weather in place of the cold snap.
  EXPECT_EQ(s.fields.temperature[tile_index(0, 0)],
            normalised_temperature(19.0f + weather_offset_c(s.current_weather())));
}

}  // namespace
}  // namespace velmora::sim
