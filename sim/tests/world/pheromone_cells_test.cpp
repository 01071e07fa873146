#include "world/pheromone_cells.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "world/pheromone.h"

namespace velmora::sim {
namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float DENORM = std::numeric_limits<float>::denorm_min();

// The search as it reads without any knowledge: every cell in grid order.
std::optional<size_t> plain_first_above(std::span<const float> cells, float threshold) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] > threshold) return i;
  }
  return std::nullopt;
}

bool row_is_plus_zero(const PheromoneCells& cells, uint32_t y) {
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) {
    if (std::bit_cast<uint32_t>(cells[tile_index(x, y)]) != 0) return false;
  }
  return true;
}

TEST(PheromoneCells, EveryWriteKeepsTheRunsAndTheBound) {
  const struct {
    const char* name;
    std::function<void(PheromoneCells&)> write;
    uint32_t row;  // the row written
    float bound;   // at least this after the write
  } cases[] = {
      {"set", [](PheromoneCells& c) { c.set(tile_index(5, 40), 0.7f); }, 40, 0.7f},
      {"set -0.0 is a value by its bits",
       [](PheromoneCells& c) { c.set(tile_index(0, 311), -0.0f); }, 311, 0.0f},
      {"set NaN passes no comparison and leaves the bound",
       [](PheromoneCells& c) { c.set(tile_index(553, 0), NOT_A_NUMBER); }, 0, 0.0f},
      {"deposit", [](PheromoneCells& c) { c.deposit_capped(tile_index(9, 100), 1.0f); }, 100, 1.0f},
      {"deposit stops at the cap",
       [](PheromoneCells& c) {
         c.set(tile_index(9, 100), 7.5f);
         c.deposit_capped(tile_index(9, 100), 1.0f);
       },
       100, PHEROMONE_CAP},
      {"deposit onto NaN gives the cap",
       [](PheromoneCells& c) {
         c.set(tile_index(9, 101), NOT_A_NUMBER);
         c.deposit_capped(tile_index(9, 101), 1.0f);
       },
       101, PHEROMONE_CAP},
      {"assign learns by reading",
       [](PheromoneCells& c) {
         std::vector<float> v(GRID_CELLS, 0.0f);
         v[tile_index(300, 200)] = 2.5f;
         c.assign(std::move(v));
       },
       200, 2.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PheromoneCells cells = PheromoneCells::zeros();
    c.write(cells);
    EXPECT_TRUE(cells.row_may_hold_values(c.row));
    EXPECT_GE(cells.upper_bound(), c.bound);
    EXPECT_TRUE(cells.knowledge_holds());
  }
}

TEST(PheromoneCells, AssignedCellsAreReadForTheirRuns) {
  std::vector<float> v(GRID_CELLS, 0.0f);
  v[tile_index(10, 3)] = DENORM;
  v[tile_index(10, 4)] = -0.0f;
  const PheromoneCells cells(std::move(v));
  for (uint32_t y = 0; y < MAP_HEIGHT; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(cells.row_may_hold_values(y), !row_is_plus_zero(cells, y));
  }
  EXPECT_EQ(cells.upper_bound(), DENORM);
}

TEST(PheromoneCells, FirstAboveMatchesThePlainSearch) {
  const auto grid = [](std::initializer_list<std::pair<size_t, float>> values) {
    std::vector<float> v(GRID_CELLS, 0.0f);
    for (const auto& [i, f] : values) v[i] = f;
    return v;
  };
  const struct {
    const char* name;
    std::vector<float> cells;
    float threshold;
  } cases[] = {
      {"all zero", grid({}), 0.3f},
      {"at the mark is not above", grid({{tile_index(10, 30), 0.3f}}), 0.3f},
      {"first in grid order",
       grid(
           {{tile_index(5, 250), 2.0f}, {tile_index(300, 20), 0.31f}, {tile_index(301, 20), 5.0f}}),
       0.3f},
      {"NaN is passed over", grid({{7, NOT_A_NUMBER}, {tile_index(0, 311), 0.5f}}), 0.3f},
      {"last cell", grid({{GRID_CELLS - 1, 1.0f}}), 0.3f},
      {"a negative threshold finds +0.0", grid({{tile_index(3, 3), 1.0f}}), -1.0f},
      {"below the smallest value", grid({{tile_index(3, 3), DENORM}}), 0.0f},
      {"not a whole grid", std::vector<float>{0.1f, 0.2f, 0.4f}, 0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PheromoneCells cells(c.cells);
    EXPECT_EQ(cells.first_above(c.threshold), plain_first_above(c.cells, c.threshold));
    // Asked again, with the bound it may have tightened.
    EXPECT_EQ(cells.first_above(c.threshold), plain_first_above(c.cells, c.threshold));
    EXPECT_TRUE(cells.knowledge_holds());
  }
}

TEST(PheromoneCells, AFruitlessSearchTightensTheBoundAndAWriteRaisesIt) {
  PheromoneCells cells = PheromoneCells::zeros();
  cells.set(tile_index(100, 7), 5.0f);
  cells.set(tile_index(100, 7), 0.25f);  // a bound only ever rises on a write
  EXPECT_EQ(cells.upper_bound(), 5.0f);
  EXPECT_EQ(cells.first_above(0.3f), std::nullopt);
  EXPECT_EQ(cells.upper_bound(), 0.25f);
  cells.deposit_capped(tile_index(400, 90), 0.5f);
  EXPECT_EQ(cells.first_above(0.3f), tile_index(400, 90));
}

TEST(PheromoneCells, EqualityIsOfTheCellsAlone) {
  PheromoneCells written = PheromoneCells::zeros();
  written.set(tile_index(1, 1), 5.0f);
  written.set(tile_index(1, 1), 0.0f);  // the row is still counted, the bound still 5
  EXPECT_EQ(written, PheromoneCells::zeros());
}

// A layer's knowledge after a run of ticks with deposits between them, against the plain passes
// over a copy of its cells: the cells agree bit for bit, the knowledge holds and the search
// answers as the plain one does.
TEST(PheromoneAdvance, KeepsTheKnowledgeOverManyTicks) {
  const struct {
    const char* name;
    float decay;
    float surface_decay;
    float rate;
  } cases[] = {
      {"trail in rain", TRAIL_DECAY, 0.4f * TRAIL_DECAY, TRAIL_DIFFUSION_RATE},
      {"alarm", ALARM_DECAY, ALARM_DECAY, ALARM_DIFFUSION_RATE},
      {"no decay", 1.0f, 1.0f, NEST_DIFFUSION_RATE},
      {"negative decay", -0.5f, -0.5f, 0.05f},
      {"rate above one", TRAIL_DECAY, TRAIL_DECAY, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PheromoneLayer layer = PheromoneLayer::create(c.decay, c.rate);
    std::vector<float> plain(GRID_CELLS, 0.0f), plain_scratch(GRID_CELLS, 0.0f);
    const auto deposit = [&](size_t i, float amount) {
      layer.values.deposit_capped(i, amount);
      deposit_capped(plain[i], amount);
    };
    for (uint64_t tick = 1; tick <= 30; ++tick) {
      SCOPED_TRACE(tick);
      if (tick % 7 == 1) deposit(tile_index(static_cast<uint32_t>(tick * 17), 23), 0.2f);
      if (tick == 2) deposit(tile_index(0, 0), 3.0f);
      if (tick == 4) deposit(tile_index(553, 311), 0.25f);
      if (tick == 12) deposit(tile_index(0, 150), DENORM);
      const bool diffuse = tick % DIFFUSION_EVERY == 0;
      const std::span<float> all(plain);
      decay_grid(all.first(SURFACE_ROWS * MAP_WIDTH), c.surface_decay);
      decay_grid(all.subspan(SURFACE_ROWS * MAP_WIDTH), c.decay);
      if (diffuse) diffuse_grid(plain, plain_scratch, c.rate);
      advance_pheromone(layer, c.surface_decay, diffuse);
      if (tick % 10 == 3) {
        // A diffusion pass on its own, as tools and benchmarks call it.
        diffuse_grid(plain, plain_scratch, c.rate);
        diffuse_pheromone(layer);
      }

      ASSERT_EQ(layer.values.vector().size(), GRID_CELLS);
      EXPECT_EQ(std::memcmp(layer.values.data(), plain.data(), GRID_CELLS * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(layer.scratch.data(), plain_scratch.data(), GRID_CELLS * sizeof(float)),
                0);
      EXPECT_TRUE(layer.values.knowledge_holds());
      EXPECT_TRUE(layer.scratch.knowledge_holds());
      EXPECT_EQ(layer.values.first_above(0.3f), plain_first_above(plain, 0.3f));
    }
  }
}

// Where the shares are denormal, rounding is not relative to the values: a block of cells of 41
// times the smallest denormal diffuses (at a rate of 0.05) into a middle cell of 43 of them, as
// 41 x 0.95 rounds up and each of the four shares of 41 x 0.0125 rounds up to 1.
TEST(PheromoneAdvance, TheBoundCoversDenormalRounding) {
  PheromoneLayer layer = PheromoneLayer::create(1.0f, 0.05f);
  for (uint32_t y = 99; y <= 101; ++y) {
    for (uint32_t x = 199; x <= 201; ++x) layer.values.set(tile_index(x, y), 41 * DENORM);
  }
  advance_pheromone(layer, 1.0f, /*diffuse=*/true);
  ASSERT_EQ(layer.values[tile_index(200, 100)], 43 * DENORM);
  EXPECT_GE(layer.values.upper_bound(), 43 * DENORM);
  EXPECT_TRUE(layer.values.knowledge_holds());
}

}  // namespace
}  // namespace velmora::sim
