/*
 * Checks how the per-cell field grids get their starting values and how temperature is written
 * into them. The first tests build grids from a tile list, a moisture list and a clock, then
 * compare single cells. The temperature rule tests cover the row formula in degrees, with the
 * offset tables and the scaling around it. The last ones begin with grids of odd length or with a
 * changed cell, to pin what install and write_temperature keep and what they rewrite.
 */
#include "site/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velmora::sim {
namespace {

// Stone everywhere, with an Air cell, a Tunnel and a Water cell on row 0.
std::vector<TileMaterial> stone_with_row0(TileMaterial a, TileMaterial b, TileMaterial c) {
  std::vector<TileMaterial> tiles(GRID_CELLS, TileMaterial::Stone);
  tiles[tile_index(0, 0)] = a;
  tiles[tile_index(1, 0)] = b;
  tiles[tile_index(2, 0)] = c;
  return tiles;
}

// The expected carbon dioxide is 0.35 of what oxygen leaves free: Tunnel gives (1 - 0.72) * 0.35 =
// 0.098. Stress in solid cells climbs with depth as 0.3 + 0.6 * row / 312, so row 260 gives 0.3 +
// 0.5 = 0.8.
TEST(FieldGrids, StartingValuesByMaterialAndRow) {
  const auto tiles = stone_with_row0(TileMaterial::Air, TileMaterial::Tunnel, TileMaterial::Water);
  const std::vector<float> moisture(GRID_CELLS, 0.7f);
  const FieldGrids g = FieldGrids::create(tiles, moisture, SimClock{});
  const struct {
    uint32_t x, y;
    float oxygen, co2, stress;
  } cases[] = {
      {0, 0, 0.95f, 0.0175f, 0.08f},  // Air
      {1, 0, 0.72f, 0.098f, 0.08f},   // Tunnel
      {2, 0, 0.32f, 0.238f, 0.3f},    // Water counts as solid
      {3, 0, 0.08f, 0.322f, 0.3f},    // Stone
      {3, 260, 0.08f, 0.322f, 0.8f},  // Stone deep down
      {3, 311, 0.08f, 0.322f, 0.8980769f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
    const size_t i = tile_index(c.x, c.y);
    EXPECT_FLOAT_EQ(g.oxygen[i], c.oxygen);
    EXPECT_FLOAT_EQ(g.carbon_dioxide[i], c.co2);
    EXPECT_FLOAT_EQ(g.soil_stress[i], c.stress);
    EXPECT_EQ(g.organic_load[i], 0.0f);
    EXPECT_EQ(g.microbial_pressure[i], 0.0f);
  }
  EXPECT_EQ(g.spare.size(), GRID_CELLS);
}

// Cells past the end of the tile list read as Air, so index 9 is the last Stone and index 10 the
// first open cell. Open cells gain stress slowly: row 100 gives about 0.038 + 0.08 = 0.118.
TEST(FieldGrids, ShortTileListCountsAsOpenAir) {
  const std::vector<TileMaterial> tiles(10, TileMaterial::Stone);
  const FieldGrids g = FieldGrids::create(tiles, {}, SimClock{});
  ASSERT_EQ(g.oxygen.size(), GRID_CELLS);
  EXPECT_EQ(g.oxygen[9], 0.08f);
  EXPECT_EQ(g.oxygen[10], 0.95f);
  EXPECT_FLOAT_EQ(g.soil_stress[tile_index(0, 100)], 100.0f / 312.0f * 0.12f + 0.08f);
}

// Degrees are stored as (t - 14) / 24, so 29 degrees becomes 0.625. Columns 0 and 553 are the two
// ends of row 0 and must match. The bottom row may be 0.01 off, about a quarter of a degree around
// 15.
TEST(FieldGrids, TemperatureFollowsTheDepthModel) {
  SimClock summer_2pm;
  summer_2pm.tick = STEPS_PER_SEASON + 14 * STEPS_PER_HOUR;
  const FieldGrids g = FieldGrids::create(std::vector<TileMaterial>(GRID_CELLS), {}, summer_2pm);
  EXPECT_EQ(g.temperature[tile_index(100, 0)], (29.0f - 14.0f) / 24.0f);
  EXPECT_EQ(g.temperature[tile_index(0, 0)], g.temperature[tile_index(553, 0)]);
  EXPECT_NEAR(g.temperature[tile_index(7, 311)], (15.0f - 14.0f) / 24.0f, 0.01f);
}

TEST(TemperatureRule, OffsetsEventsAndRealAir) {
  SimClock clock;
  clock.tick = 14 * STEPS_PER_HOUR;  // spring, 14:00: 19 degrees at the surface
  const float depth0 = clock.temperature_at_depth(0);
  const float depth24 = clock.temperature_at_depth(24);
  ASSERT_EQ(depth0, 19.0f);

  TemperatureInputs in;
  in.landscape_offset_c = landscape_offset_c(Landscape::SandyHeath);
  in.weather_offset_c = weather_offset_c(Weather::Heatwave);
  // At row 0 both offsets count in full: 19 + 2.5 + 5 = 26.5.
  EXPECT_EQ(row_temperature_c(clock, in, 0), 26.5f);

  in.event_offset_c = event_offset_c(ExtremeEvent::Cold);
  // The event's -8 is added unfaded down to row 23 and stops at row 24, while the other offsets
  // fade with depth. The comparisons are exact, so regrouping the float terms could change the
  // last bit and fail the test.
  EXPECT_EQ(row_temperature_c(clock, in, 23),
            -8.0f + clock.temperature_at_depth(23) + depth_fade(23) * 7.5f);
  EXPECT_EQ(row_temperature_c(clock, in, 24), depth24 + depth_fade(24) * 7.5f);

  in.real_air_temp = 3.0f;  // real air: offsets ignored, the event still counts on the surface
  EXPECT_EQ(row_temperature_c(clock, in, 0), 3.0f - 8.0f);
  // Below the event band the real reading fades towards a constant 15 degrees.
  EXPECT_EQ(row_temperature_c(clock, in, 24), depth_fade(24) * (3.0f - 15.0f) + 15.0f);
}

TEST(TemperatureRule, OffsetTables) {
  const struct {
    Landscape l;
    float c;
  } landscapes[] = {{Landscape::Meadow, 0.0f},
                    {Landscape::WoodlandEdge, -1.5f},
                    {Landscape::SandyHeath, 2.5f},
                    {Landscape::Wetland, -1.0f}};
  for (const auto& k : landscapes) EXPECT_EQ(landscape_offset_c(k.l), k.c);
  // Indexed by the numeric value of the enum, so reordering Weather breaks this table.
  const float weathers[] = {0.0f, 0.0f, -1.0f, 0.0f, 5.0f, -5.0f};
  for (uint8_t w = 0; w < 6; ++w) EXPECT_EQ(weather_offset_c(static_cast<Weather>(w)), weathers[w]);
  EXPECT_EQ(event_offset_c(ExtremeEvent::Heat), 8.0f);
  EXPECT_EQ(event_offset_c(ExtremeEvent::None), 0.0f);
  // 36 / 24 = 1.5 and -44 / 24 lie outside the range and are clamped to 1 and -1.
  EXPECT_EQ(normalised_temperature(50.0f), 1.0f);
  EXPECT_EQ(normalised_temperature(-30.0f), -1.0f);
  EXPECT_EQ(normalised_temperature(14.0f), 0.0f);
}

// The grids passed in keep their own lengths, even 5 or 3. The spare is brought to GRID_CELLS, 554
// * 312 = 172848: a length of 1000 is padded with zeros, 200000 is cut, and the old contents stay
// at the front.
TEST(FieldGrids, InstallKeepsTheSixGridsAndSizesTheSpare) {
  for (const size_t spare_len : {size_t{1'000}, size_t{200'000}, GRID_CELLS}) {
    SCOPED_TRACE(testing::Message() << "spare=" << spare_len);
    FieldGrids g;
    g.spare.assign(spare_len, 2.0f);
    g.install(std::vector<float>(5, 0.1f), std::vector<float>(GRID_CELLS, 0.2f), {}, {}, {},
              std::vector<float>(3, 0.6f));
    EXPECT_EQ(g.temperature.size(), 5u);
    EXPECT_EQ(g.oxygen[7], 0.2f);
    EXPECT_EQ(g.microbial_pressure.size(), 3u);
    ASSERT_EQ(g.spare.size(), GRID_CELLS);
    EXPECT_EQ(g.spare[0], 2.0f);
    EXPECT_EQ(g.spare[GRID_CELLS - 1], spare_len >= GRID_CELLS ? 2.0f : 0.0f);
  }
}

TEST(FieldGrids, WriteTemperatureRewritesACellWrittenBehindItsBack) {
  // The sweep passes over rows that already hold their value; one stray cell, wherever it lies in
  // its row, must still be put back.
  FieldGrids g = FieldGrids::create(std::vector<TileMaterial>(GRID_CELLS, TileMaterial::Stone), {},
                                    SimClock{});
  // With default inputs and the same clock, write_temperature must reproduce what create stored,
  // so each pass ends equal to this copy.
  const FieldGrids before = g;
  for (const uint32_t x : {0u, 300u, MAP_WIDTH - 1}) {
    SCOPED_TRACE(testing::Message() << "x=" << x);
    g.temperature[tile_index(x, 77)] = 0.75f;
    g.write_temperature(SimClock{}, TemperatureInputs{});
    EXPECT_TRUE(g.temperature == before.temperature);
  }
}

TEST(FieldGrids, WriteTemperatureStopsAtAShortGrid) {
  FieldGrids g;
  // 600 cells are the 554 of row 0 plus 46 of row 1. The filler 9 lies outside the normalised
  // range, so a cell left unwritten would show.
  g.temperature.assign(600, 9.0f);
  g.write_temperature(SimClock{}, TemperatureInputs{});
  EXPECT_EQ(g.temperature.size(), 600u);
  // Cell 599 is column 45 of row 1.
  EXPECT_EQ(g.temperature[599],
            normalised_temperature(row_temperature_c(SimClock{}, TemperatureInputs{}, 1)));
}

}  // namespace
}  // namespace velmora::sim
