/*
 * Exercises the grid passes that diffuse, decay, sample and deposit pheromone, and the layer step
 * that joins decay with diffusion. The diffusion and decay tests fill a few cells of a zero grid,
 * run one pass and check cells by hand-worked numbers. Two tests instead compare whole grids:
 * diffusion against a plain scatter written out here, and advance_pheromone against separate
 * decay_grid and diffuse_grid calls on copies. Those two need exact results, so the order in which
 * floats are added and multiplied is part of what is tested.
 */
#include "world/pheromone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/tiles.h"
#include "support/allocation_counter.h"
#include "support/float_bits.h"

namespace velmora::sim {
namespace {

using test::same_bits;

std::vector<float> zeros() { return std::vector<float>(GRID_CELLS, 0.0f); }

// The pass as its definition reads: every cell, in grid order, scatters its shares into the
// zeroed buffer; a share whose neighbour lies outside the grid stays with the cell.
std::vector<float> reference_scatter(const std::vector<float>& values, float rate) {
  std::vector<float> out = zeros();
  const float q = rate * 0.25f;
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
      const size_t i = tile_index(x, y);
      const float v = values[i];
      // Grid order fixes how an inner cell's sum builds up: the share from above, the share from
      // the left, its own remainder, then the shares from the right and from below. Float addition
      // rounds at each step, so swapping the loops or gathering in another order could change the
      // last bits.
      out[i] += v * (1.0f - rate);
      // Coordinates are widened to signed 64 bits so that row 0 minus 1 gives -1, which in_grid
      // can reject, and does not wrap to a huge unsigned number.
      const int64_t n[4][2] = {
          {x, int64_t{y} - 1}, {x, int64_t{y} + 1}, {int64_t{x} - 1, y}, {int64_t{x} + 1, y}};
      for (const auto& t : n) {
        if (in_grid(t[0], t[1])) {
          out[tile_index(uint32_t(t[0]), uint32_t(t[1]))] += v * q;
        } else {
          out[i] += v * q;
        }
      }
    }
  }
  // The cap waits until every cell has scattered, because a cell still receives shares from the
  // row below it after its own turn.
  for (float& v : out) v = v > 8.0f ? 8.0f : v;
  return out;
}

TEST(PheromoneDiffusion, SingleCellSpreadsAQuarterOfItsRateToEachNeighbour) {
  auto values = zeros();
  auto scratch = zeros();
  values[tile_index(200, 100)] = 1.0f;
  diffuse_grid(values, scratch, 0.05f);
  EXPECT_FLOAT_EQ(values[tile_index(200, 100)], 0.95f);
  for (const auto& [x, y] : {std::pair{200u, 99u}, {200u, 101u}, {199u, 100u}, {201u, 100u}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_FLOAT_EQ(values[tile_index(x, y)], 0.0125f);
  }
  // Shares go to the four sides only, so a diagonal neighbour is still exactly zero after one
  // pass.
  EXPECT_EQ(values[tile_index(201, 101)], 0.0f);
}

TEST(PheromoneDiffusion, CornerKeepsTheSharesThatLeaveTheGrid) {
  auto values = zeros();
  auto scratch = zeros();
  values[0] = 1.0f;
  diffuse_grid(values, scratch, 0.05f);
  // Two of the corner's four shares have no neighbour to go to: 0.95 + 2 x 0.0125 = 0.975. With
  // the two shares that do leave, the total is still 1.
  EXPECT_FLOAT_EQ(values[tile_index(0, 0)], 0.975f);
  EXPECT_FLOAT_EQ(values[tile_index(1, 0)], 0.0125f);
  EXPECT_FLOAT_EQ(values[tile_index(0, 1)], 0.0125f);
}

TEST(PheromoneDiffusion, ValuesAreCappedAndTheBufferLeftZero) {
  auto values = zeros();
  auto scratch = zeros();
  // The block puts 8.0 on all four sides of (10, 10), so the middle cell gains as much as
  // neighbours at the cap can give it.
  for (uint32_t y = 9; y <= 11; ++y) {
    for (uint32_t x = 9; x <= 11; ++x) values[tile_index(x, y)] = 8.0f;
  }
  values[tile_index(10, 10)] = 7.99f;
  values[tile_index(100, 100)] = 20.0f;
  diffuse_grid(values, scratch, 0.05f);
  // The middle keeps 7.99 x 0.95 = 7.5905 and gains 4 x 8 x 0.0125 = 0.4, giving 7.9905, just
  // under the cap. The lone 20.0 keeps 19 and is cut to 8.
  EXPECT_FLOAT_EQ(values[tile_index(10, 10)], 7.99f * 0.95f + 0.4f);
  EXPECT_EQ(values[tile_index(100, 100)], 8.0f);
  for (float v : values) ASSERT_LE(v, 8.0f);
  for (float v : scratch) ASSERT_EQ(v, 0.0f);
}

TEST(PheromoneDiffusion, MatchesTheScatterBitForBit) {
  // Every sum must round exactly as the cell-by-cell scatter rounds it, edges and corners
  // included, since the grids are part of the state digest.
  uint64_t s = 0x9E3779B97F4A7C15;
  // The fixed seed makes each run use the same grid. The shift leaves 24 bits, which a float holds
  // exactly; scaling by 2^-24 brings them below 1, and 8.5 stretches the range past the cap of 8.
  auto next = [&] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(s >> 40) * 0x1p-24f * 8.5f;  // some cells start above the cap
  };
  for (const float rate : {0.05f, 0.15f, 0.02f}) {
    SCOPED_TRACE(rate);
    auto values = zeros();
    for (float& v : values) v = next();
    const auto expected = reference_scatter(values, rate);
    auto scratch = zeros();
    diffuse_grid(values, scratch, rate);
    size_t mismatches = 0;
    // No NaN or -0.0 can arise from these non-negative inputs and rates below one, so != is as
    // strict as comparing bits. Counting gives one failure with a total instead of a message for
    // each cell.
    for (size_t i = 0; i < GRID_CELLS; ++i) mismatches += values[i] != expected[i] ? 1u : 0u;
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST(PheromoneDiffusion, AllocatesNothing) {
  auto values = zeros();
  auto scratch = zeros();
  values[5] = 3.0f;
  // Created after the two grids, so that their own allocations fall outside the count.
  velmora::test::AllocationCounter counter;
  diffuse_grid(values, scratch, 0.15f);
  EXPECT_EQ(counter.bytes(), 0u);
}

TEST(PheromoneDecay, SurfaceTrailFactor) {
  // The expected factors fit the weather's factor divided by 1 plus half the wind's magnitude:
  // rain at wind 0.5 gives 0.4 / 1.25 = 0.32, and wind -1 slows nothing more or less than wind 1.
  const struct {
    Weather weather;
    float wind;
    float factor;
  } cases[] = {
      {Weather::Clear, 0.0f, 1.0f},        {Weather::Rain, 0.0f, 0.4f},
      {Weather::Clear, 1.0f, 1.0f / 1.5f}, {Weather::Clear, -1.0f, 1.0f / 1.5f},
      {Weather::Rain, 0.5f, 0.4f / 1.25f}, {Weather::Heatwave, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << fmt_name(c.weather) << " wind " << c.wind);
    EXPECT_FLOAT_EQ(surface_trail_factor(c.weather, c.wind), c.factor);
  }
}

TEST(PheromoneDecay, RainScalesOnlyTheSurfaceBand) {
  constexpr float DECAY = 0.9984608f;
  auto values = zeros();
  // Rows 23 and 24 lie on either side of the band's lower edge, so an edge that is off by one row
  // fails one of the checks below.
  values[tile_index(40, 23)] = 7.3f;
  values[tile_index(40, 24)] = 7.3f;
  decay_trail_grid(values, DECAY, surface_trail_factor(Weather::Rain, 0.0f));
  // The factor is formed first; applying the two factors in turn would round differently.
  EXPECT_EQ(values[tile_index(40, 23)], 7.3f * (0.4f * DECAY));
  // Proves that the chosen numbers tell the two orders of multiplication apart; if both rounded
  // alike, the check above would show nothing about the order.
  EXPECT_NE(values[tile_index(40, 23)], (7.3f * 0.4f) * DECAY);
  EXPECT_EQ(values[tile_index(40, 24)], 7.3f * DECAY);
}

// A layer whose rows are mostly +0.0, as a colony's layers are, with the values that must not be
// mistaken for an empty row: -0.0, NaN and a denormal, at the grid's edges and in its middle.
PheromoneLayer sparse_layer(float decay, float rate) {
  PheromoneLayer layer = PheromoneLayer::create(decay, rate);
  layer.values.set(tile_index(3, 0), 2.0f);
  layer.values.set(tile_index(553, 23), 7.9f);
  layer.values.set(tile_index(0, 24), -0.0f);
  layer.values.set(tile_index(100, 150), std::numeric_limits<float>::quiet_NaN());
  layer.values.set(tile_index(200, 200), std::numeric_limits<float>::denorm_min());
  layer.values.set(tile_index(7, 311), 0.5f);
  // A fully used row, rising from +0.0 at x = 0 to about 0.553 at x = 553, beside rows that hold a
  // single value.
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) layer.values.set(tile_index(x, 260), 0.001f * float(x));
  return layer;
}

TEST(PheromoneAdvance, MatchesTheDecayThenTheDiffusionBitForBit) {
  // Zero times infinity is NaN, so under an infinite decay even a row of +0.0 changes and may not
  // be skipped. A negative decay has the same effect through the sign bit.
  constexpr float INF = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    float decay;
    float surface_decay;
    float rate;
    bool garbage_scratch;  // a loaded layer may bring any buffer
  } cases[] = {
      {"trail in rain", TRAIL_DECAY, 0.4f * TRAIL_DECAY, TRAIL_DIFFUSION_RATE, false},
      {"alarm", ALARM_DECAY, ALARM_DECAY, ALARM_DIFFUSION_RATE, false},
      {"nest, buffer not zero", NEST_DECAY, NEST_DECAY, NEST_DIFFUSION_RATE, true},
      {"negative decay turns +0.0 into -0.0", -0.5f, -0.5f, 0.05f, false},
      {"infinite decay turns +0.0 into NaN", INF, 1.0f, 0.05f, false},
      {"infinite rate", TRAIL_DECAY, TRAIL_DECAY, INF, true},
  };
  for (const auto& c : cases) {
    for (const bool diffuse : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (diffuse ? ", diffusing" : ", decay only"));
      PheromoneLayer layer = sparse_layer(c.decay, c.rate);
      if (c.garbage_scratch) {
        for (size_t i = 0; i < GRID_CELLS; i += 97) layer.scratch.set(i, 3.0f);
      }
      // Both copies are taken after any garbage is written and before the layer advances, so the
      // two routes start from identical buffers.
      std::vector<float> expected = layer.values.vector();
      std::vector<float> expected_scratch = layer.scratch.vector();
      const std::span<float> all(expected);
      // Cells are stored row by row, so the surface band is one leading run of the grid and a
      // single split separates the two decay factors.
      decay_grid(all.first(SURFACE_ROWS * MAP_WIDTH), c.surface_decay);
      decay_grid(all.subspan(SURFACE_ROWS * MAP_WIDTH), c.decay);
      if (diffuse) diffuse_grid(expected, expected_scratch, c.rate);

      advance_pheromone(layer, c.surface_decay, diffuse);
      // The layer holds NaN and -0.0: with == a NaN would differ from itself, and -0.0 would pass
      // for +0.0.
      EXPECT_TRUE(same_bits(layer.values.vector(), expected));
      // On a decay-only step the expected scratch is still the untouched copy, so this also checks
      // that such a step leaves the buffer alone, garbage included.
      EXPECT_TRUE(same_bits(layer.scratch.vector(), expected_scratch));
      EXPECT_TRUE(layer.values.knowledge_holds());
      EXPECT_TRUE(layer.scratch.knowledge_holds());
    }
  }
}

TEST(PheromoneSample, ReadsTheNearestEdgeCell) {
  auto values = zeros();
  values[tile_index(553, 311)] = 2.0f;
  values[tile_index(553, 4)] = 1.0f;
  // Each coordinate is clamped by itself: (600, 400) reads (553, 311), and SIZE_MAX with row 4
  // reads (553, 4). An empty grid has no edge cell to read and gives 0.
  EXPECT_EQ(sample_grid(values, 600, 400), 2.0f);
  EXPECT_EQ(sample_grid(values, SIZE_MAX, 4), 1.0f);
  EXPECT_EQ(sample_grid(values, 3, 4), 0.0f);
  EXPECT_EQ(sample_grid(std::vector<float>{}, 3, 4), 0.0f);
}

TEST(PheromoneDeposit, StopsAtTheCap) {
  // A full deposit of 0.05 would bring 7.98 to 8.03, so the cell stops at 8; from 1.0 the whole
  // amount fits.
  float cell = 7.98f;
  deposit_capped(cell, NEST_DEPOSIT);
  EXPECT_EQ(cell, 8.0f);
  cell = 1.0f;
  deposit_capped(cell, NEST_DEPOSIT);
  EXPECT_EQ(cell, 1.05f);
}

}  // namespace
}  // namespace velmora::sim
