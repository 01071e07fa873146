/*
 * Checks the environment update of a site: gases, soil stress, decay, microbes, temperature,
 * flooding, and the hourly replay of time spent offline. The field tests build a site with
 * site_with(), set s.tick to choose which blocks are due, run field_step() and compare cells with
 * values worked out by hand. A block runs when the calendar step, tick divided by pace_divisor, is
 * a multiple of its period: 2 for breathing, 16 for gases, 64 for stress, decay and microbes, 600
 * for flooding. The flood tests call flood_tunnels() on bare lists through FloodFixture and also
 * compare it with a plain full-grid version.
 */
#include "site/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "long_tests.h"
#include "site/site.h"
#include "support/site_fixtures.h"

namespace velmora::sim {
namespace {

using test::stone;

// The tiles come in by value, so a test keeps its own list and can look up materials in it
// afterwards. The default moisture of 0 keeps microbes at zero, since their pressure is a product
// with moisture, and stays below the 0.65 a tunnel needs to fill with water.
SharedSite site_with(std::vector<TileMaterial> tiles, float moisture = 0.0f) {
  SharedSite s =
      SharedSite::create(0, Terrain{std::move(tiles), std::vector<float>(GRID_CELLS, moisture)});
  s.weather_override = Weather::Clear;  // keep the moisture still
  return s;
}

Vec2f at_tile(uint32_t x, uint32_t y) { return tile_centre(x, y); }

// Everything the environment step may change.
struct Snapshot {
  FieldGrids fields;
  std::vector<float> moisture;
  std::vector<uint8_t> flood_flags;
  std::vector<uint32_t> flood_counters;
  uint64_t clock_tick;
  // Copies the lists, so later steps leave the snapshot as it was. s.tick stays out because the
  // test itself moves it between comparisons.
  explicit Snapshot(const SharedSite& s)
      : fields(s.fields),
        moisture(s.moisture),
        flood_flags(s.flood_flags),
        flood_counters(s.flood_counters),
        clock_tick(s.clock.tick) {}
  // The moisture floats are compared exactly: a change in the last bit of one cell makes two
  // snapshots differ.
  bool operator==(const Snapshot&) const = default;
};

TEST(FieldStep, PaceSixtyLeavesOffTicksInert) {
  SharedSite s = site_with(stone(), 0.9f);
  s.pace_divisor = 60;
  s.tick = 60;  // a calendar step away from step 0 so the first step below is odd
  const std::vector<Vec2f> ants = {at_tile(5, 5)};
  const std::vector<BehaviourState> states = {BehaviourState::Ventilate};
  s.fields.oxygen[tile_index(5, 5)] = 0.5f;
  const Snapshot before(s);
  // Every off tick takes the same path; the short run checks the first, one between and the last.
  for (uint64_t t = 61; t < 120; t += velmora::test::long_test_size<uint64_t>(1, 29)) {
    // The short stride of 29 visits ticks 61, 90 and 119, none of them a multiple of 60.
    s.tick = t;
    s.field_step(ants, states);
    ASSERT_TRUE(Snapshot(s) == before) << "tick " << t;
  }
  s.tick = 60;
  s.field_step(ants, states);  // step 1: only the clock moves
  // The clock counts calendar steps, not ticks, so 60 ticks at this pace move it by one.
  EXPECT_EQ(s.clock.tick, 1u);
  EXPECT_TRUE(s.fields == before.fields);
  s.tick = 120;
  s.field_step(ants, states);  // step 2: breathing
  EXPECT_EQ(s.clock.tick, 2u);
  // A ventilating ant still breathes: it uses 0.002 and brings in 0.028, which leaves 0.526.
  EXPECT_FLOAT_EQ(s.fields.oxygen[tile_index(5, 5)], 0.5f - 0.002f + 0.028f);
}

TEST(FieldStep, StepZeroRunsEveryBlock) {
  // Step 0 is a multiple of every period, so a single call runs all the blocks. The cells are kept
  // apart so that one figure does not disturb another: the corpse at (3,40), the ant at (7,40),
  // and a tunnel under water at (10,30) for flooding and microbes.
  std::vector<TileMaterial> tiles = stone();
  tiles[tile_index(10, 29)] = TileMaterial::Water;
  tiles[tile_index(10, 30)] = TileMaterial::Tunnel;
  SharedSite s = site_with(tiles, 0.9f);
  s.corpses.add(3, 40, std::nullopt);
  s.fields.oxygen[tile_index(7, 40)] = 0.5f;
  s.fields.organic_load[tile_index(10, 30)] = 0.5f;
  const float stress = s.fields.soil_stress[tile_index(3, 40)];
  // Cleared so that a temperature left unwritten shows up in the check on row 0.
  s.fields.temperature.assign(GRID_CELLS, 0.0f);
  const std::vector<Vec2f> ants = {at_tile(7, 40)};

  s.field_step(ants, {});
  EXPECT_EQ(s.clock.tick, 1u);
  EXPECT_EQ(s.fields.temperature[tile_index(0, 0)],  // rewritten for the advanced clock
            normalised_temperature(row_temperature_c(s.clock, s.temperature_inputs(), 0)));
  // The order matters: the gas first moves a quarter of the way to the stone target of 0.08, from
  // 0.5 to 0.395, and then the breath takes 0.002, leaving 0.393. Breathing first would end at
  // 0.3935.
  EXPECT_FLOAT_EQ(s.fields.oxygen[tile_index(7, 40)], 0.5f + (0.08f - 0.5f) * 0.25f - 0.002f);
  EXPECT_FLOAT_EQ(s.fields.soil_stress[tile_index(3, 40)], stress + (0.72f - stress) * 0.03f);
  EXPECT_FLOAT_EQ(s.fields.organic_load[tile_index(3, 40)], 0.08f);  // the corpse rots
  EXPECT_EQ(s.flood_counters[tile_index(10, 30)], 1u);               // flooding
  // The load decays before the microbes read it: 0.5 * 0.999 = 0.4995, and 0.9 * 0.4995 * 1.25 +
  // 0.01 is about 0.572, still under the cap of 0.6 tested further down.
  const float load = 0.5f * 0.999f;
  EXPECT_FLOAT_EQ(s.fields.microbial_pressure[tile_index(10, 30)],
                  0.9f * load * 1.25f + 0.01f);  // product rule, then wet-tunnel growth
}

TEST(FieldStep, AntCellsAreFlooredAndCapped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Tiles are 8 units wide, so 15.9 falls in tile 1 and 20 in tile 2. Negative and NaN positions
  // go to tile 0. Large ones stop at column 553 and row 311: 4432 / 8 = 554 is already one column
  // too far.
  const struct {
    Vec2f pos;
    uint32_t x, y;
  } cases[] = {
      {{-3.0f, 20.0f}, 0, 2},   {{15.9f, 8.0f}, 1, 1},       {{nan, 9.0f}, 0, 1},
      {{1e9f, 1e9f}, 553, 311}, {{-1e30f, 4431.0f}, 0, 311}, {{4432.0f, 0.0f}, 553, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pos " << c.pos.x << "," << c.pos.y);
    SharedSite s = site_with(stone());
    s.tick = 2;  // breathing only
    s.fields.oxygen.assign(GRID_CELLS, 0.5f);
    s.fields.carbon_dioxide.assign(GRID_CELLS, 0.5f);
    const std::vector<Vec2f> ants = {c.pos};
    s.field_step(ants, {});
    // A breath takes 0.002 oxygen and adds 0.003 carbon dioxide. The grids start at 0.5
    // throughout, so a breath counted in the wrong cell would leave 0.5 here.
    EXPECT_FLOAT_EQ(s.fields.oxygen[tile_index(c.x, c.y)], 0.498f);
    EXPECT_FLOAT_EQ(s.fields.carbon_dioxide[tile_index(c.x, c.y)], 0.503f);
  }
}

TEST(FieldStep, BreathingAndVentilationAreBounded) {
  // Breathing and ventilating together add 0.026 oxygen and remove 0.029 carbon dioxide, as the
  // middle row shows. In the first row that would give 1.016 and -0.019, and in the last a plain
  // breath would give -0.001 and 1.002, so the results are held to 0 and 1.
  const struct {
    BehaviourState state;
    float oxygen, co2;
    float oxygen_after, co2_after;
  } cases[] = {
      {BehaviourState::Ventilate, 0.99f, 0.01f, 1.0f, 0.0f},
      {BehaviourState::Ventilate, 0.5f, 0.5f, 0.526f, 0.471f},
      {BehaviourState::Wander, 0.001f, 0.999f, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " oxygen " << c.oxygen);
    SharedSite s = site_with(stone());
    s.tick = 2;
    s.fields.oxygen[tile_index(4, 4)] = c.oxygen;
    s.fields.carbon_dioxide[tile_index(4, 4)] = c.co2;
    const std::vector<Vec2f> ants = {at_tile(4, 4)};
    const std::vector<BehaviourState> states = {c.state};
    s.field_step(ants, states);
    EXPECT_FLOAT_EQ(s.fields.oxygen[tile_index(4, 4)], c.oxygen_after);
    EXPECT_FLOAT_EQ(s.fields.carbon_dioxide[tile_index(4, 4)], c.co2_after);
  }
}

TEST(FieldStep, BreathingOnOddStepsDoesNothing) {
  SharedSite s = site_with(stone());
  s.tick = 3;
  s.fields.oxygen[tile_index(4, 4)] = 0.5f;
  const std::vector<Vec2f> ants = {at_tile(4, 4)};
  s.field_step(ants, {});
  EXPECT_EQ(s.fields.oxygen[tile_index(4, 4)], 0.5f);
}

TEST(FieldStep, GasesRelaxEverySixteenSteps) {
  std::vector<TileMaterial> tiles = stone();
  tiles[tile_index(2, 2)] = TileMaterial::Chamber;
  SharedSite s = site_with(tiles);
  s.fields.oxygen[tile_index(2, 2)] = 0.2f;
  s.fields.carbon_dioxide[tile_index(2, 2)] = 0.0f;
  s.tick = 8;
  s.field_step({}, {});
  EXPECT_EQ(s.fields.oxygen[tile_index(2, 2)], 0.2f);
  s.tick = 16;
  s.field_step({}, {});
  // The chamber target is 0.58, so oxygen goes from 0.2 to 0.2 + 0.38 * 0.25 = 0.295. The carbon
  // dioxide target follows from the same number, (1 - 0.58) * 0.35 = 0.147, and a quarter of it is
  // 0.03675.
  EXPECT_FLOAT_EQ(s.fields.oxygen[tile_index(2, 2)], 0.2f + (0.58f - 0.2f) * 0.25f);
  EXPECT_FLOAT_EQ(s.fields.carbon_dioxide[tile_index(2, 2)], (1.0f - 0.58f) * 0.35f * 0.25f);
}

TEST(FieldStep, GasesRelaxTowardsEveryCellsOwnMaterial) {
  // The first and last rows, edge columns included, hold every material in turn and each cell its
  // own gas levels; every cell must move a quarter of the way to its own material's targets.
  std::vector<TileMaterial> tiles = stone();
  std::vector<size_t> cells;
  for (const uint32_t y : {0u, MAP_HEIGHT - 1}) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      // Neighbouring cells get different materials, so a target taken from the cell next door
      // gives a wrong level.
      tiles[tile_index(x, y)] = static_cast<TileMaterial>((x + y) % 10);
      cells.push_back(tile_index(x, y));
    }
  }
  SharedSite s = site_with(tiles);
  for (const size_t i : cells) {
    // Cycles of 7 and 5 cells give neighbours different levels too, while oxygen stays within 0 to
    // 0.9 and carbon dioxide within 0 to 0.8.
    s.fields.oxygen[i] = static_cast<float>(i % 7) * 0.15f;
    s.fields.carbon_dioxide[i] = static_cast<float>(i % 5) * 0.2f;
  }
  const FieldGrids before = s.fields;
  s.tick = 16;
  s.field_step({}, {});
  // Wrong cells are counted and reported once, not one failure per cell. The comparison is exact,
  // so the expected values use the same float operations in the same order as the update.
  size_t wrong = 0;
  for (const size_t i : cells) {
    const float t = oxygen_target(tiles[i]);
    const float o = before.oxygen[i] + (t - before.oxygen[i]) * 0.25f;
    const float c =
        before.carbon_dioxide[i] + ((1.0f - t) * 0.35f - before.carbon_dioxide[i]) * 0.25f;
    wrong += s.fields.oxygen[i] != o || s.fields.carbon_dioxide[i] != c ? 1u : 0u;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(FieldStep, SettledGasRowsRelaxAgainOnceSomethingMovesThem) {
  // A site that keeps which rows are settled against one that forgets before every step: a dug
  // tile, a breath and a load, each in a row settled long before, must move both alike.
  std::vector<TileMaterial> tiles = stone();
  tiles[tile_index(2, 2)] = TileMaterial::Chamber;
  SharedSite kept = site_with(tiles);
  kept.fields.oxygen[tile_index(2, 2)] = 0.2f;
  // Copied after the setup, so both sites start equal; from here on the one difference is the
  // forget() before each step.
  SharedSite fresh = kept;
  const std::vector<Vec2f> breather = {at_tile(5, 100)};
  const std::vector<BehaviourState> state = {BehaviourState::Ventilate};
  // Each round closes a quarter of the gap, so after 100 rounds 0.75^100 leaves about 3e-13 of it,
  // far below float precision. Rows are thus at rest long before the changes at rounds 100, 120
  // and 140 wake them.
  for (uint64_t r = 1; r <= 160; ++r) {
    SCOPED_TRACE(testing::Message() << "relaxation " << r);
    // The tile is written straight into the list, with no call that could announce the change, so
    // the relaxation has to notice the new material by itself.
    if (r == 100) {
      kept.tiles[tile_index(3, 40)] = TileMaterial::Tunnel;
      fresh.tiles[tile_index(3, 40)] = TileMaterial::Tunnel;
    }
    if (r == 140) {
      for (SharedSite* s : {&kept, &fresh}) {
        // install() takes all six grids at once, so the one changed cell is written to a copy and
        // the other grids are passed back as they are.
        std::vector<float> oxygen = s->fields.oxygen;
        oxygen[tile_index(9, 200)] = 0.5f;
        s->fields.install(s->fields.temperature, oxygen, s->fields.carbon_dioxide,
                          s->fields.soil_stress, s->fields.organic_load,
                          s->fields.microbial_pressure);
      }
    }
    const bool breathes = r == 120;
    fresh.fields.gas_rest.forget();
    for (SharedSite* s : {&kept, &fresh}) {
      s->tick = 16 * r;
      s->field_step(breathes ? breather : std::vector<Vec2f>{},
                    breathes ? state : std::vector<BehaviourState>{});
    }
    ASSERT_TRUE(kept.fields.oxygen == fresh.fields.oxygen);
    ASSERT_TRUE(kept.fields.carbon_dioxide == fresh.fields.carbon_dioxide);
  }
  const auto& settled = kept.fields.gas_rest.settled;
  // Without this the comparison would also hold if no row ever came to rest. Of the 312 rows a few
  // are still moving at the end, such as row 200, changed 20 rounds earlier, so the bound leaves
  // some room.
  EXPECT_GT(std::count(settled.begin(), settled.end(), uint8_t{1}), 300);
}

TEST(FieldStep, SoilStressDriftsByMaterial) {
  std::vector<TileMaterial> tiles = stone();
  tiles[tile_index(6, 100)] = TileMaterial::Tunnel;
  SharedSite s = site_with(tiles);
  s.fields.soil_stress[tile_index(6, 100)] = 0.7f;  // freshly dug through rock
  float rock = s.fields.soil_stress[tile_index(5, 100)];
  float tunnel = 0.7f;
  for (uint64_t k = 1; k <= 50; ++k) {
    s.tick = 64 * k;
    s.field_step({}, {});
    // The loop repeats the update's own formula, 3 percent of the gap every 64 steps, so the
    // results can be compared exactly. The tunnel's gap of 0.58 shrinks by 0.97^50, about 0.218,
    // which puts it near 0.25 at the end.
    rock += (0.72f - rock) * 0.03f;
    tunnel += (0.12f - tunnel) * 0.03f;
  }
  EXPECT_EQ(s.fields.soil_stress[tile_index(5, 100)], rock);
  EXPECT_EQ(s.fields.soil_stress[tile_index(6, 100)], tunnel);
  EXPECT_GT(rock, 0.65f);
  EXPECT_LT(tunnel, 0.3f);
}

TEST(FieldStep, CorpseAndFoodRotUntilTheLoadIsFull) {
  SharedSite s = site_with(stone());
  s.corpses.add(9, 9, 1u);
  s.food.add(9, 9, ItemKind::FoodSeed);
  s.corpses.add(600, 400, std::nullopt);  // off the grid: counts at the last column and row
  float expected = 0.0f;
  for (uint64_t k = 1; k <= 10; ++k) {
    s.tick = 64 * k;
    s.field_step({}, {});
    // The old load decays once, then the corpse and the food item each add 0.08 and the sum is
    // capped after each: 0.16, then 0.31984, and so on until the seventh round reaches 1.
    expected = std::min(std::min(expected * 0.999f + 0.08f, 1.0f) + 0.08f, 1.0f);
    ASSERT_FLOAT_EQ(s.fields.organic_load[tile_index(9, 9)], expected) << "step " << 64 * k;
  }
  EXPECT_EQ(s.fields.organic_load[tile_index(9, 9)], 1.0f);
  EXPECT_GT(s.fields.organic_load[tile_index(553, 311)], 0.0f);
  s.tick = 65;
  s.field_step({}, {});
  EXPECT_EQ(s.fields.organic_load[tile_index(9, 9)], 1.0f);  // only every 64 steps
}

TEST(FieldStep, HygieneCleansAndMicrobesFollowWetDirt) {
  std::vector<TileMaterial> tiles = stone();
  tiles[tile_index(20, 50)] = TileMaterial::Tunnel;
  tiles[tile_index(21, 50)] = TileMaterial::Tunnel;
  SharedSite s = site_with(tiles, 0.8f);
  s.moisture[tile_index(21, 50)] = 0.7f;  // too dry for the tunnel bonus
  s.fields.organic_load[tile_index(20, 50)] = 0.5f;
  s.fields.organic_load[tile_index(21, 50)] = 0.5f;
  s.fields.organic_load[tile_index(22, 50)] = 0.5f;  // rock
  s.fields.organic_load[tile_index(30, 50)] = 0.1f;
  const std::vector<Vec2f> ants = {at_tile(30, 50), at_tile(30, 50)};
  const std::vector<BehaviourState> states = {
      BehaviourState::Hygiene};  // the second ant has no state
  s.tick = 64;
  s.field_step(ants, states);
  // Only the first cell gets the extra 0.01, as it is both a tunnel and wet enough: 0.8 * 0.4995 *
  // 1.25 + 0.01 = 0.5095. The tunnel at 0.7 moisture and the rock cell end with the plain product.
  const float load = 0.5f * 0.999f;
  EXPECT_FLOAT_EQ(s.fields.microbial_pressure[tile_index(20, 50)], 0.8f * load * 1.25f + 0.01f);
  EXPECT_FLOAT_EQ(s.fields.microbial_pressure[tile_index(21, 50)], 0.7f * load * 1.25f);
  EXPECT_FLOAT_EQ(s.fields.microbial_pressure[tile_index(22, 50)], 0.8f * load * 1.25f);
  // The single ant with the Hygiene state clears the cell. Left alone, it would keep a load of
  // 0.0999 and a pressure of about 0.1.
  EXPECT_EQ(s.fields.organic_load[tile_index(30, 50)], 0.0f);
  EXPECT_EQ(s.fields.microbial_pressure[tile_index(30, 50)], 0.0f);
}

TEST(FieldStep, WetTunnelMicrobesStopAtTheCap) {
  std::vector<TileMaterial> tiles = stone();
  tiles[tile_index(20, 50)] = TileMaterial::Chamber;
  SharedSite s = site_with(tiles, 1.0f);
  // 0.478 * 0.999 * 1.25 is about 0.597; the wet-tunnel growth of 0.01 would take it to 0.607, so
  // the cap decides the result.
  s.fields.organic_load[tile_index(20, 50)] = 0.478f;  // product just under 0.6
  s.tick = 64;
  s.field_step({}, {});
  EXPECT_EQ(s.fields.microbial_pressure[tile_index(20, 50)], 0.6f);
}

// Fixture for the flood update: stone with the given tunnels and water.
struct FloodFixture {
  std::vector<TileMaterial> tiles = stone();
  // Above the 0.65 threshold, so a cell that water reaches fills up unless a test dries it.
  std::vector<float> moisture = std::vector<float>(GRID_CELLS, 0.9f);
  std::vector<uint8_t> flags = std::vector<uint8_t>(GRID_CELLS, 0);
  std::vector<uint32_t> counters = std::vector<uint32_t>(GRID_CELLS, 0);
  // Handed to every update of this fixture, so the hours of one test share what it remembers, and
  // a new fixture starts afresh.
  FloodRest rest;

  // Changes the tile and leaves its flag and counter alone; returning the fixture lets calls be
  // chained.
  FloodFixture& set(uint32_t x, uint32_t y, TileMaterial m) {
    tiles[tile_index(x, y)] = m;
    return *this;
  }
  // Sets the flag whatever the counter is, so a test can start from states such as a flooded cell
  // with a counter of 1.
  FloodFixture& flooded(uint32_t x, uint32_t y, uint32_t counter) {
    flags[tile_index(x, y)] = 1;
    counters[tile_index(x, y)] = counter;
    return *this;
  }
  void hour(bool raining = false) {
    flood_tunnels(flags, counters, moisture, tiles, raining, rest);
  }
  uint32_t counter(uint32_t x, uint32_t y) const { return counters[tile_index(x, y)]; }
  uint8_t flag(uint32_t x, uint32_t y) const { return flags[tile_index(x, y)]; }
};

TEST(FloodTunnels, TunnelUnderAPondFloodsAtTheThirdHour) {
  FloodFixture f;
  f.set(100, 10, TileMaterial::Water).set(100, 11, TileMaterial::Tunnel);
  f.set(200, 30, TileMaterial::Tunnel);  // under the rain, but below the surface band
  f.set(300, 10, TileMaterial::Chamber);
  for (uint32_t hour = 1; hour <= 3; ++hour) {
    f.hour(/*raining=*/true);
    EXPECT_EQ(f.counter(100, 11), hour);
    // The counter rises by one for each wet hour and the flag follows at 3, so hours 1 and 2 leave
    // the tunnel unflooded.
    EXPECT_EQ(f.flag(100, 11), hour >= 3 ? 1 : 0);
    EXPECT_EQ(f.counter(300, 10), hour);  // rained on
    EXPECT_EQ(f.counter(200, 30), 0u);
  }
  EXPECT_EQ(f.flag(200, 30), 0);
}

TEST(FloodTunnels, WaterSpreadsSidewaysAndDownThroughFloodedTunnels) {
  FloodFixture f;
  f.set(49, 40, TileMaterial::Water);
  for (uint32_t x = 50; x <= 53; ++x) f.set(x, 40, TileMaterial::Tunnel);
  f.set(52, 41, TileMaterial::Tunnel).set(51, 39, TileMaterial::Tunnel);
  f.flooded(50, 40, 3).flooded(51, 40, 3).flooded(52, 40, 3).flooded(51, 39, 3);
  f.moisture[tile_index(52, 41)] = 0.9f;
  // Water enters at (50,40) beside the source and passes through the flagged cells to (52,40).
  // From there it reaches (53,40) to the side and (52,41) below, which both start to count.
  f.hour();
  EXPECT_EQ(f.counter(52, 41), 1u);  // below a reached tunnel
  EXPECT_EQ(f.counter(53, 40), 1u);  // beside one, although not flooded itself
  EXPECT_EQ(f.flag(52, 40), 1);
  // Above the flooded run nothing reaches: water never rises, so the cell is dry at once.
  EXPECT_EQ(f.counter(51, 39), 0u);
  EXPECT_EQ(f.flag(51, 39), 0);
}

TEST(FloodTunnels, UnflaggedTunnelsDoNotCarryWater) {
  FloodFixture f;
  f.set(59, 40, TileMaterial::Water);
  f.set(60, 40, TileMaterial::Tunnel).set(61, 40, TileMaterial::Tunnel);
  // The spread reads the flags as they stood before the hour. (60,40) gets its own flag in hour 3,
  // so (61,40) would not start to count until hour 4.
  f.hour();
  EXPECT_EQ(f.counter(60, 40), 1u);
  EXPECT_EQ(f.counter(61, 40), 0u);  // its neighbour was not flooded before this hour
}

TEST(FloodTunnels, DryingSourceCountsDownButAnUnexposedCellClearsAtOnce) {
  FloodFixture f;
  f.set(80, 40, TileMaterial::Water).set(81, 40, TileMaterial::Tunnel);
  f.set(120, 40, TileMaterial::Tunnel);
  f.flooded(81, 40, 3).flooded(120, 40, 5);
  f.moisture[tile_index(81, 40)] = 0.65f;  // not above the threshold
  // A dry hour takes one off the counter, 3 to 2 to 1, and the flag stays until the counter is 0.
  // It does not drop when the counter falls below the 3 that was needed to set it.
  for (uint32_t expected : {2u, 1u}) {
    f.hour();
    EXPECT_EQ(f.counter(81, 40), expected);
    EXPECT_EQ(f.flag(81, 40), 1);
  }
  f.hour();
  EXPECT_EQ(f.counter(81, 40), 0u);
  EXPECT_EQ(f.flag(81, 40), 0);
  // Losing one an hour would have left 5 - 3 = 2 here; a cell without water beside or above it
  // loses the whole count at once.
  EXPECT_EQ(f.counter(120, 40), 0u);
  EXPECT_EQ(f.flag(120, 40), 0);
}

TEST(FloodTunnels, NonTunnelCellsAreReset) {
  FloodFixture f;
  // A flooded stone cell, placed next to water and in the rain: neither keeps it flooded, because
  // the cell is no tunnel or chamber.
  f.flooded(5, 5, 9);
  f.set(6, 5, TileMaterial::Water);
  f.hour(true);
  EXPECT_EQ(f.counter(5, 5), 0u);
  EXPECT_EQ(f.flag(5, 5), 0);
}

TEST(FloodTunnels, ShortListsAreLeftAloneBeyondTheirEnd) {
  FloodFixture f;
  f.set(1, 0, TileMaterial::Tunnel).set(2, 0, TileMaterial::Water);
  // Ten flags cover (1,0), at index 1, but not (5,5), at index 5 * 554 + 5 = 2775. That cell is
  // left alone although the counter list does reach it.
  f.flags.resize(10);
  f.counters.resize(GRID_CELLS);
  f.moisture.clear();  // no moisture counts as dry
  f.counters[tile_index(1, 0)] = 2;
  f.counters[tile_index(5, 5)] = 7;
  f.hour(true);
  EXPECT_EQ(f.counter(1, 0), 1u);
  EXPECT_EQ(f.counter(5, 5), 7u);
}

// The flood update cell by cell over the whole grid, for full-sized lists.
void flood_cell_by_cell(std::vector<uint8_t>& flags, std::vector<uint32_t>& counters,
                        const std::vector<float>& moisture, const std::vector<TileMaterial>& tiles,
                        bool raining) {
  // The spread must see the flags from before this hour. Reading the list while it is being
  // rewritten would let water run through cells flooded in the same pass.
  const std::vector<uint8_t> prev = flags;
  // Signed coordinates let the callers ask for x - 1 at column 0 or y - 1 at row 0; both become
  // negative and give an empty result instead of wrapping round.
  const auto at = [](int64_t x, int64_t y) -> std::optional<size_t> {
    if (x < 0 || y < 0 || x >= MAP_WIDTH || y >= MAP_HEIGHT) return std::nullopt;
    return tile_index(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  };
  const auto water = [&](std::optional<size_t> i) { return i && tiles[*i] == TileMaterial::Water; };
  const auto tunnel = [&](size_t i) { return is_tunnel_or_chamber(tiles[i]); };
  const auto rained_on = [&](int64_t y) { return raining && y < SURFACE_ROWS; };
  std::vector<uint8_t> reached(GRID_CELLS, 0);
  std::vector<size_t> queue;
  for (int64_t y = 0; y < MAP_HEIGHT; ++y) {
    for (int64_t x = 0; x < MAP_WIDTH; ++x) {
      const size_t i = *at(x, y);
      // Water is carried by cells whose flag is exactly 1; a dry tunnel may start to fill below,
      // but it passes nothing on.
      if (!tunnel(i) || prev[i] != 1) continue;
      // A source has water to the left, to the right or above, or is rained on. The cell below is
      // not asked, since water does not rise.
      if (water(at(x - 1, y)) || water(at(x + 1, y)) || water(at(x, y - 1)) || rained_on(y)) {
        reached[i] = 1;
        queue.push_back(i);
      }
    }
  }
  // The queue grows while it is read, so its size is taken anew each time round. A cell is marked
  // as it is added and so enters at most once, which ends the loop.
  for (size_t head = 0; head < queue.size(); ++head) {
    const int64_t x = static_cast<int64_t>(queue[head] % MAP_WIDTH);
    const int64_t y = static_cast<int64_t>(queue[head] / MAP_WIDTH);
    // Left, right and down, with no step upwards: a flooded cell above the run stays unreached and
    // dries.
    for (const std::optional<size_t> j : {at(x - 1, y), at(x + 1, y), at(x, y + 1)}) {
      if (j && tunnel(*j) && prev[*j] == 1 && reached[*j] == 0) {
        reached[*j] = 1;
        queue.push_back(*j);
      }
    }
  }
  const auto wet = [&](std::optional<size_t> j) { return j && (reached[*j] != 0 || water(j)); };
  for (int64_t y = 0; y < MAP_HEIGHT; ++y) {
    for (int64_t x = 0; x < MAP_WIDTH; ++x) {
      const size_t i = *at(x, y);
      // The cell's own flag is not asked for here, so a dry tunnel next to water or next to a
      // reached cell begins to count.
      const bool exposed = tunnel(i) && (wet(at(x - 1, y)) || wet(at(x + 1, y)) ||
                                         wet(at(x, y - 1)) || rained_on(y));
      if (!exposed) {
        counters[i] = 0;
        flags[i] = 0;
      } else if (moisture[i] > 0.65f) {
        counters[i] = sat_inc(counters[i]);
        // The flag goes on at 3 and comes off at 0. In between it keeps its value, so a counter of
        // 2 can belong to a filling cell or to a draining one.
        if (counters[i] >= 3) flags[i] = 1;
      } else {
        // Stops at 0, so a tunnel that is exposed but too dry stays at zero instead of wrapping to
        // a huge count.
        counters[i] = sat_sub(counters[i], 1u);
        if (counters[i] == 0) flags[i] = 0;
      }
    }
  }
}

TEST(FloodTunnels, HourAfterHourAsTheUpdateCellByCell) {
  // A pond over a run of tunnels with a shaft down from it, a chamber in the surface band and a
  // tunnel just below it.
  const auto pond = [](FloodFixture& f) {
    for (uint32_t x = 100; x <= 110; ++x) f.set(x, 10, TileMaterial::Water);
    for (uint32_t x = 95; x <= 115; ++x) f.set(x, 11, TileMaterial::Tunnel);
    for (uint32_t y = 12; y <= 20; ++y) f.set(105, y, TileMaterial::Tunnel);
    // SURFACE_ROWS is the first row the rain misses, so this pair checks both sides of that
    // border.
    f.set(300, 5, TileMaterial::Chamber).set(300, SURFACE_ROWS, TileMaterial::Tunnel);
  };
  struct Case {
    std::string what;
    std::function<void(FloodFixture&)> setup;
    // Changes the fixture before an hour; returns whether it rains that hour.
    std::function<bool(FloodFixture&, uint32_t hour)> before;
  };
  const Case cases[] = {
      {"a pond and rain every third hour", pond,
       [](FloodFixture&, uint32_t hour) { return hour % 3 == 0; }},
      {"flooded runs spread, then dry out",
       [&](FloodFixture& f) {
         pond(f);
         for (uint32_t x = 100; x <= 112; ++x) f.flooded(x, 11, 3);
         for (uint32_t y = 12; y <= 18; ++y) f.flooded(105, y, 4);
         f.set(200, 40, TileMaterial::Tunnel).flooded(200, 40, 2);
       },
       [](FloodFixture& f, uint32_t hour) {
         // By now the flooded cells of row 11 have counted from 3 to 7. Seven dry hours empty them
         // in hour 11, so the full drying fits into the 12 hours of a case.
         if (hour == 5) std::fill(f.moisture.begin(), f.moisture.end(), 0.5f);
         return false;
       }},
      {"tunnels filled and dug between hours",
       [&](FloodFixture& f) {
         pond(f);
         for (uint32_t x = 100; x <= 112; ++x) f.flooded(x, 11, 3);
       },
       [](FloodFixture& f, uint32_t hour) {
         if (hour == 4) {
           // The row of tunnels turns to clay, which cuts the shaft below it off from the pond.
           for (uint32_t x = 95; x <= 115; ++x) f.set(x, 11, TileMaterial::Clay);
         }
         if (hour == 7) {
           f.set(150, 60, TileMaterial::Water).set(151, 60, TileMaterial::Tunnel);
           f.set(151, 61, TileMaterial::Chamber);
         }
         // The water was there for hours 7 and 8, so the tunnel beside it has counted to 2 and is
         // reset now, one hour before it would have flooded.
         if (hour == 9) f.set(150, 60, TileMaterial::Clay);
         return hour == 8;
       }},
      {"flags and counters written between hours", pond,
       [](FloodFixture& f, uint32_t hour) {
         if (hour == 3) {
           f.flooded(105, 20, 4).flooded(40, 200, 1);  // a dry tunnel, then plain stone
           // A flag other than 0 or 1, in a stone cell, has to be cleared as well.
           f.flags[tile_index(7, 250)] = 2;
         }
         if (hour == 6) {
           // Here a counter changes without its flag, and the remembered state is dropped along
           // with it.
           f.counters[tile_index(41, 201)] = 9;
           f.rest.forget();
         }
         return false;
       }},
      {"rain alone over the surface band",
       [](FloodFixture& f) {
         // The last cell of this column lies just below the band, so rain gets there by the column
         // itself: its cells flood in hour 3, and the bottom one starts to count in hour 4.
         for (uint32_t y = 0; y <= SURFACE_ROWS; ++y) f.set(20, y, TileMaterial::Tunnel);
         f.set(21, 3, TileMaterial::Chamber).set(22, 3, TileMaterial::Chamber);
         f.moisture[tile_index(21, 3)] = 0.6f;
       },
       [](FloodFixture&, uint32_t hour) { return hour < 6 || hour == 9; }},
      {"water at the edges of the map",
       [](FloodFixture& f) {
         f.set(0, 50, TileMaterial::Water).set(1, 50, TileMaterial::Tunnel);
         // The last column of one row sits next to column 0 of the following row in the list, so a
         // neighbour found by index alone would cross the map edge here.
         f.set(MAP_WIDTH - 1, 80, TileMaterial::Water).set(MAP_WIDTH - 2, 80, TileMaterial::Tunnel);
         f.set(MAP_WIDTH - 1, 81, TileMaterial::Tunnel).flooded(MAP_WIDTH - 1, 81, 3);
         f.set(9, 0, TileMaterial::Water).set(10, 0, TileMaterial::Tunnel);
         // A tunnel in the bottom row has no row beneath it to spread into.
         f.set(5, MAP_HEIGHT - 2, TileMaterial::Water).set(5, MAP_HEIGHT - 1, TileMaterial::Tunnel);
       },
       [](FloodFixture&, uint32_t) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloodFixture f;
    c.setup(f);
    // The reference lists begin as copies and from then on carry their own results from hour to
    // hour; tiles and moisture are shared with the fixture.
    std::vector<uint8_t> flags = f.flags;
    std::vector<uint32_t> counters = f.counters;
    for (uint32_t hour = 1; hour <= 12; ++hour) {
      SCOPED_TRACE(testing::Message() << "hour " << hour);
      // Writes between hours go to both.
      const std::vector<uint8_t> flags_before = f.flags;
      const std::vector<uint32_t> counters_before = f.counters;
      const bool raining = c.before(f, hour);
      for (size_t i = 0; i < GRID_CELLS; ++i) {
        // Just the cells that the hook changed are carried over, so the reference is not simply
        // overwritten with the fixture's lists.
        if (f.flags[i] != flags_before[i]) flags[i] = f.flags[i];
        if (f.counters[i] != counters_before[i]) counters[i] = f.counters[i];
      }
      f.hour(raining);
      flood_cell_by_cell(flags, counters, f.moisture, f.tiles, raining);
      // A mismatch ends the whole test, because every later hour builds on these lists; the two
      // traces name the case and the hour.
      ASSERT_EQ(f.flags, flags);
      ASSERT_EQ(f.counters, counters);
    }
  }
}

TEST(FieldStep, FloodingRunsHourlyAndCountsRainFromTheFlag) {
  std::vector<TileMaterial> tiles = stone();
  tiles[tile_index(10, 5)] = TileMaterial::Tunnel;
  SharedSite s = site_with(tiles, 0.9f);
  s.raining = 1;  // a rain spell under a Clear override still floods the surface band
  // One step short of the hour, so the flood update is not due yet.
  s.tick = 599;
  s.field_step({}, {});
  EXPECT_EQ(s.flood_counters[tile_index(10, 5)], 0u);
  s.tick = 600;
  s.field_step({}, {});
  EXPECT_EQ(s.flood_counters[tile_index(10, 5)], 1u);
}

TEST(OfflineHour, AdvancesClockAndTickByAnHourAndRunsEachBlockOnce) {
  SharedSite s = site_with(stone());
  s.pace_divisor = 60;
  // One offline hour is 600 calendar steps. The clock gains 600, from 3'000 to 3'600, while the
  // site tick gains 600 * 60 = 36'000 at this pace.
  s.tick = 600 * 60 * 5;  // on the hour
  s.clock.tick = 3'000;
  s.corpses.add(9, 9, std::nullopt);
  s.offline_hour({}, {});
  EXPECT_EQ(s.clock.tick, 3'600u);
  EXPECT_EQ(s.tick, 600u * 60 * 6);
  // Decay ran once for the hour. Stepping through it would have met the 64-step period several
  // times and left a larger load.
  EXPECT_FLOAT_EQ(s.fields.organic_load[tile_index(9, 9)], 0.08f);
  EXPECT_EQ(s.wind, 0.0f);  // a Clear override: the hourly update ran and froze the wind
  EXPECT_EQ(s.rain_outlook, 1.0f);
}

TEST(OfflineHour, EveryReplayedHourStepsTheWeatherEvenOffTheHour) {
  // A save made in the middle of an hour: the catch-up's hours never land on the hour, and each
  // still moves the weather on once.
  SharedSite s = site_with(stone());
  s.weather_override.reset();
  // 7 and 607 are not multiples of 600, so a replay that relied on the tick's own hourly guard
  // would leave the weather alone.
  s.tick = 7;
  s.offline_hour({}, {});
  EXPECT_EQ(s.tick, 607u);
  const float wind = s.wind;
  EXPECT_NE(wind, 0.0f) << "the wind wandered";
  s.offline_hour({}, {});
  EXPECT_NE(s.wind, wind);
  // The tick's own call keeps its guard: off the hour it changes nothing.
  const float before = s.wind;
  s.hourly_weather();
  EXPECT_EQ(s.wind, before);
}

TEST(OfflineHour, RealWorldReplaysTheRecordedHour) {
  SharedSite s = site_with(stone());
  s.weather_override.reset();
  s.clock.mode = ClockMode::Real;
  s.clock.utc_offset_minutes = 60;
  // Local 2024-03-01 10:30 at step 0; an hour later it is 10:30 UTC.
  const int64_t local = days_from_civil(2024, 3, 1) * 86'400 + 10 * 3'600 + 30 * 60;
  s.clock.start_epoch = local;
  // Minus 3'600 for the UTC offset, plus 3'600 for the hour being replayed, minus 30 minutes to
  // get from 10:30 to the start of that hour, 10:00 UTC.
  const int64_t utc_hour = local - 3'600 + 3'600 - 30 * 60;
  // The Clear row belongs to 09:00 UTC, the hour before the replay, so it would be picked if the
  // lookup came before the clock moved. The last two rows share one hour, and the first of them
  // wins.
  s.weather_hours = {{utc_hour - 3'600, Weather::Clear, 1.0f},
                     {utc_hour, Weather::Rain, 6.5f},
                     {utc_hour, Weather::Wind, 9.0f}};
  s.offline_hour({}, {});
  EXPECT_EQ(s.weather_override, Weather::Rain);
  EXPECT_EQ(s.real_air_temp, 6.5f);

  s.weather_hours.clear();  // no row for the next hour: both stay as they are
  s.offline_hour({}, {});
  EXPECT_EQ(s.weather_override, Weather::Rain);
  EXPECT_EQ(s.real_air_temp, 6.5f);
}

TEST(OfflineHour, SandboxIgnoresRecordedHours) {
  SharedSite s = site_with(stone());
  // Rain is on offer at 0 and at 3'600 seconds, yet the Clear override from site_with() stays and
  // no air temperature is set, because a sandbox clock does not use these rows.
  s.weather_hours = {{0, Weather::Rain, 6.5f}, {3'600, Weather::Rain, 6.5f}};
  s.offline_hour({}, {});
  EXPECT_EQ(s.weather_override, Weather::Clear);
  EXPECT_FALSE(s.real_air_temp.has_value());
}

TEST(OfflineHour, SaturatesTheTicks) {
  SharedSite s = site_with(stone());
  s.tick = std::numeric_limits<uint64_t>::max() - 10;
  s.clock.tick = std::numeric_limits<uint64_t>::max() - 10;
  // With this pace the product of 600 steps and the divisor overflows as well as the sum. The
  // clock, if it wrapped, would land on 589 and jump back to its beginning instead of stopping at
  // the largest value.
  s.pace_divisor = std::numeric_limits<uint64_t>::max();
  s.offline_hour({}, {});
  EXPECT_EQ(s.tick, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(s.clock.tick, std::numeric_limits<uint64_t>::max());
}

}  // namespace
}  // namespace velmora::sim
