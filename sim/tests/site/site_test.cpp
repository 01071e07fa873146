/*
 * Checks the site object that holds tiles, moisture, flood data, field grids, clock and weather
 * state. The tests build a site from a seed and simple terrain, change members directly, then call
 * the method that should react. A member changed by hand shows in the temperature grid once
 * reset_fields or apply_weather_override has run, so the values are set before that call. The last
 * test runs the step loop twice over generated terrain and expects equal results.
 */
#include "site/site.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "support/site_fixtures.h"

namespace velmora::sim {
namespace {

using test::stone;

// Every cell gets the same starting moisture. The tiles are taken by value, so a caller can reuse
// its vector for several cases or give it up with std::move.
SharedSite site_with(uint64_t seed, std::vector<TileMaterial> tiles, float moisture = 0.0f) {
  return SharedSite::create(seed,
                            Terrain{std::move(tiles), std::vector<float>(GRID_CELLS, moisture)});
}

// Reads column 5 of whichever row is asked for, not just the surface. Temperature is the same
// across a row, so one column stands for all of it.
float surface_cell_temperature(const SharedSite& s, uint32_t row) {
  return s.fields.temperature[tile_index(5, row)];
}

// A new site has no event and no rain, its outlook is at 1 and winter is left to the calendar. The
// flood grids are full-size from the start, with one zero per cell.
TEST(SharedSite, NewSiteDefaults) {
  const SharedSite s = site_with(99, stone());
  EXPECT_EQ(s.seed, 99u);
  EXPECT_EQ(s.tick, 0u);
  EXPECT_EQ(s.pace_divisor, 1u);
  EXPECT_TRUE(s.clock.is_sandbox());
  EXPECT_EQ(s.clock.tick, 0u);
  EXPECT_EQ(s.clock.winter_override, WinterOverride::FromCalendar);
  EXPECT_EQ(s.weather_override, std::nullopt);
  EXPECT_EQ(s.event_kind, ExtremeEvent::None);
  EXPECT_EQ(s.event_active, 0);
  EXPECT_EQ(s.raining, 0);
  EXPECT_EQ(s.rain_outlook, 1.0f);
  EXPECT_EQ(s.wind, 0.0f);
  EXPECT_EQ(s.surface_food, 1);
  EXPECT_EQ(s.real_sample_count, 0);
  EXPECT_FALSE(s.real_air_temp.has_value());
  EXPECT_FALSE(s.real_air_mean.has_value());
  EXPECT_TRUE(s.weather_hours.empty());
  EXPECT_TRUE(s.food.empty());
  EXPECT_TRUE(s.corpses.empty());
  EXPECT_TRUE(s.predators.empty());
  EXPECT_EQ(s.flood_flags, std::vector<uint8_t>(GRID_CELLS, 0));
  EXPECT_EQ(s.flood_counters, std::vector<uint32_t>(GRID_CELLS, 0));
  EXPECT_EQ(s.fields.spare.size(), GRID_CELLS);
}

TEST(SharedSite, NewSiteFieldValues) {
  std::vector<TileMaterial> tiles = stone();
  tiles[tile_index(0, 0)] = TileMaterial::Air;
  tiles[tile_index(1, 0)] = TileMaterial::Tunnel;
  const SharedSite s = site_with(7, std::move(tiles), 0.6f);
  const struct {
    uint32_t x, y;
    float stress, co2;
  } cases[] = {
      {0, 0, 0.08f, 0.0175f}, {1, 0, 0.08f, 0.098f}, {2, 0, 0.3f, 0.322f}, {2, 260, 0.8f, 0.322f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
    EXPECT_FLOAT_EQ(s.fields.soil_stress[tile_index(c.x, c.y)], c.stress);
    EXPECT_FLOAT_EQ(s.fields.carbon_dioxide[tile_index(c.x, c.y)], c.co2);
    EXPECT_EQ(s.fields.organic_load[tile_index(c.x, c.y)], 0.0f);
    EXPECT_EQ(s.fields.microbial_pressure[tile_index(c.x, c.y)], 0.0f);
  }
}

// Other tests lean on this mapping: seed 0 gives Meadow, which adds no temperature offset, and
// seed 1 gives SandyHeath, which adds 2.5 degrees. Seeds 0 and 1 << 47 differ in a single high bit
// and must still land on different landscapes.
TEST(SharedSite, LandscapeComesFromTheTopBitsOfTheMixedSeed) {
  const struct {
    uint64_t seed;
    Landscape landscape;
  } cases[] = {{0, Landscape::Meadow},
               {1, Landscape::SandyHeath},
               {4, Landscape::WoodlandEdge},
               {3, Landscape::Wetland},
               {12'345, Landscape::SandyHeath},
               {uint64_t{1} << 47, Landscape::Wetland},  // the high shifts take part
               {~uint64_t{0}, Landscape::WoodlandEdge}};
  // Indexed by the value of the enum, which must stay within 0 to 3. It proves that the table
  // reaches each landscape at least once.
  bool seen[4] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed=" << c.seed);
    EXPECT_EQ(landscape_from_seed(c.seed), c.landscape);
    seen[static_cast<int>(c.landscape)] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
  EXPECT_EQ(site_with(3, stone()).landscape, Landscape::Wetland);
}

TEST(SharedSite, NewSiteTemperatureReflectsLandscapeAndNaturalWeather) {
  for (const uint64_t seed : {0ull, 1ull, 2ull, 3ull, 77ull, 4'000'000'000ull}) {
    SCOPED_TRACE(testing::Message() << "seed=" << seed);
    const SharedSite s = site_with(seed, stone());
    const Weather w = natural_weather(seed, s.landscape, SimClock{});
    EXPECT_EQ(s.current_weather(), w);
    for (const uint32_t row : {0u, 30u, 311u}) {
      // There is no event term, because a new site has no event. Landscape and weather offsets are
      // summed before the fade is applied; the comparison is exact, so keep that grouping.
      const float t = SimClock{}.temperature_at_depth(static_cast<uint16_t>(row)) +
                      depth_fade(static_cast<uint16_t>(row)) *
                          (landscape_offset_c(s.landscape) + weather_offset_c(w));
      EXPECT_EQ(surface_cell_temperature(s, row), normalised_temperature(t));
    }
  }
}

TEST(SharedSite, ResetFieldsFollowsTheCurrentState) {
  SharedSite s = site_with(0, stone());
  ASSERT_EQ(s.landscape, Landscape::Meadow);
  s.clock.tick = 14 * STEPS_PER_HOUR;  // spring 14:00: 19 degrees at the surface
  // Pins the weather, since the natural draw could add an offset of its own. Clear adds nothing,
  // which leaves 19 + 2.5 = 21.5 degrees at the surface. This call rebuilds the temperature while
  // the landscape is still Meadow, so the SandyHeath value has to come from reset_fields.
  s.apply_weather_override(Weather::Clear);
  s.landscape = Landscape::SandyHeath;
  s.tiles[tile_index(5, 0)] = TileMaterial::Air;
  s.fields.organic_load[tile_index(5, 0)] = 0.5f;
  s.reset_fields();
  EXPECT_EQ(surface_cell_temperature(s, 0), normalised_temperature(21.5f));
  EXPECT_EQ(s.fields.oxygen[tile_index(5, 0)], 0.95f);
  EXPECT_EQ(s.fields.organic_load[tile_index(5, 0)], 0.0f);
}

TEST(SharedSite, ColdEventCoolsTheSurfaceBandOnly) {
  SharedSite s = site_with(0, stone());
  s.clock.tick = 14 * STEPS_PER_HOUR;
  // This reset without an event gives the baseline. The clock does not move before the second
  // reset, so the natural weather is the same in both and the difference is the event alone.
  s.reset_fields();
  const std::vector<float> before = s.fields.temperature;
  s.event_active = 1;
  s.event_kind = ExtremeEvent::Cold;
  s.reset_fields();
  for (const uint32_t row : {0u, 23u}) {
    const float c = s.clock.temperature_at_depth(static_cast<uint16_t>(row));
    EXPECT_EQ(surface_cell_temperature(s, row),
              normalised_temperature(-8.0f + c +
                                     depth_fade(static_cast<uint16_t>(row)) *
                                         weather_offset_c(s.current_weather())));
    EXPECT_LT(surface_cell_temperature(s, row), before[tile_index(5, row)]);
  }
  // Row 24 is the first row outside the event band and must equal the baseline exactly.
  EXPECT_EQ(surface_cell_temperature(s, 24), before[tile_index(5, 24)]);
}

TEST(SharedSite, RealAirTemperatureIgnoresLandscapeAndWeather) {
  SharedSite s = site_with(1, stone());
  ASSERT_EQ(s.landscape, Landscape::SandyHeath);
  // Has to be set before the override, because apply_weather_override is what rebuilds the
  // temperature here. If the offsets counted, row 0 would read 20 + 2.5 + 5 = 27.5 degrees.
  s.real_air_temp = 20.0f;
  s.apply_weather_override(Weather::Heatwave);
  EXPECT_EQ(surface_cell_temperature(s, 0), normalised_temperature(20.0f));
  EXPECT_EQ(surface_cell_temperature(s, 60), normalised_temperature(depth_fade(60) * 5.0f + 15.0f));
}

// Moisture changes at clock ticks divisible by 3600, so 3599 does nothing and 7200 does. Heatwave
// takes 0.08 from the surface. Rain adds 0.14 * (1 - row / 312) down to row 95, where 0.5 becomes
// about 0.597.
TEST(SharedSite, SurfaceMoistureUnderRainAndHeatwave) {
  std::vector<TileMaterial> tiles = stone();
  // The Water cell is in column 3 and the cases read column 7, so each site checks both rules
  // without one disturbing the other.
  tiles[tile_index(3, 10)] = TileMaterial::Water;
  const struct {
    Weather weather;
    uint64_t clock_tick;
    uint32_t row;
    float before;
    float after;
  } cases[] = {
      {Weather::Heatwave, 0, 0, 0.5f, 0.42f},
      {Weather::Heatwave, 0, 0, 0.05f, 0.0f},  // never below 0
      {Weather::Rain, 0, 95, 0.5f, 0.5f + (95.0f / -312.0f + 1.0f) * 0.14f},
      {Weather::Rain, 0, 0, 0.95f, 1.0f},  // never above 1
      {Weather::Rain, 0, 96, 0.5f, 0.5f},  // below the touched rows
      {Weather::Rain, 3'599, 0, 0.5f, 0.5f},
      {Weather::Rain, 7'200, 0, 0.5f, 0.64f},
      {Weather::Clear, 0, 0, 0.5f, 0.5f},
      {Weather::Wind, 0, 0, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "weather=" << fmt_name(c.weather) << " tick=" << c.clock_tick
                                    << " row=" << c.row);
    SharedSite s = site_with(0, tiles, c.before);
    s.weather_override = c.weather;
    s.clock.tick = c.clock_tick;
    s.update_surface_moisture();
    EXPECT_FLOAT_EQ(s.moisture[tile_index(7, c.row)], c.after);
    // On an acting tick a Water cell is filled to 1 under Heatwave as well as Rain; otherwise it
    // keeps its starting value.
    const bool wets =
        c.clock_tick % 3'600 == 0 && (c.weather == Weather::Rain || c.weather == Weather::Heatwave);
    EXPECT_EQ(s.moisture[tile_index(3, 10)], wets ? 1.0f : c.before);  // pond water
  }
  EXPECT_NEAR((95.0f / -312.0f + 1.0f) * 0.14f, 0.097f, 0.001f);
}

TEST(SharedSite, KeyedRandomUsesSeedAndSiteTick) {
  SharedSite s = site_with(12'345, stone());
  s.tick = 600;
  // A fixed result, so a change to the mixing shows here. s.tick is 600 while s.clock.tick is
  // still 0, which tells the two counters apart.
  EXPECT_EQ(s.keyed_random(7, 3), 0x5EC14CB562273DFAull);
  SharedSite zero = site_with(0, stone());
  EXPECT_EQ(zero.keyed_random(0, 0), 0x20AE25DAD4E2BC53ull);
}

TEST(SharedSite, PaceOfZeroCountsAsOne) {
  SharedSite s = site_with(0, stone());
  // A divisor of zero is raised to 1, so tick 7 is step 7. With a divisor of 60, tick 7 is still
  // in step 0 and is not a multiple of the pace, so no calendar step falls on it.
  s.pace_divisor = 0;
  s.tick = 7;
  EXPECT_EQ(s.pace(), 1u);
  EXPECT_EQ(s.steps(), 7u);
  EXPECT_TRUE(s.is_calendar_step());
  s.pace_divisor = 60;
  EXPECT_EQ(s.steps(), 0u);
  EXPECT_FALSE(s.is_calendar_step());
}

TEST(SharedSite, GeneratedSitesAreIdenticalForOneSeed) {
  const TilePos nest{326, 40};
  // Both runs make the same calls in the same order: fields, hourly weather, then the tick. The
  // loop itself raises only s.tick, so the clock reaches 1300 through those calls. The run passes
  // the hour marks at steps 600 and 1200.
  auto build = [&] {
    SharedSite s = SharedSite::create(
        12'345, generate_terrain(12'345, std::span<const TilePos>(&nest, 1), std::nullopt));
    const std::vector<Vec2f> ants = {tile_centre(327, 40), tile_centre(327, 39)};
    const std::vector<BehaviourState> states = {BehaviourState::Ventilate, BehaviourState::Hygiene};
    for (uint64_t t = 0; t < 1'300; ++t) {
      s.field_step(ants, states);
      if (s.is_calendar_step()) s.hourly_weather();
      ++s.tick;
    }
    return s;
  };
  const SharedSite a = build();
  const SharedSite b = build();
  EXPECT_EQ(a.landscape, landscape_from_seed(12'345));
  EXPECT_EQ(a.clock.tick, 1'300u);
  EXPECT_TRUE(a.fields == b.fields);
  EXPECT_EQ(a.moisture, b.moisture);
  EXPECT_EQ(a.flood_counters, b.flood_counters);
  EXPECT_EQ(a.wind, b.wind);
  // A wind still at 0 would mean that the hourly weather had not acted, and the equalities above
  // would prove little.
  EXPECT_NE(a.wind, 0.0f);
}

}  // namespace
}  // namespace velmora::sim
