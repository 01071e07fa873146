/*
 * Checks the plan of a starter nest and the carving that writes it into a tile list. The plan is
 * tested alone, over many random sites for its limits and at fixed sites for its exact chamber and
 * shaft. Carving is then tested at the edges of the grid and against the plan's own writes.
 */
#include "setup/starter_nest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/rng.h"
#include "core/tiles.h"

namespace velmora::sim {
namespace {

TEST(StarterNest, ShapeLimitsOverManySites) {
  uint64_t state = 99;
  int seen_galleries[5] = {};
  for (int i = 0; i < 3000; ++i) {
    const uint64_t seed = splitmix_next(state);
    // The nest is centred on c = x + 1 and spreads at most 12 columns each way, so x = 13 reaches
    // down to column 2 and x = 540 up to column 553.
    uint16_t x = static_cast<uint16_t>(13 + splitmix_next(state) % 528);  // 13..540
    if (x >= 253 && x <= 264) x = 200;
    SCOPED_TRACE(testing::Message() << "seed " << seed << " x " << x);
    const StarterNestPlan plan = plan_starter_nest(x, 40, seed);
    const int64_t c = int64_t{x} + 1;

    ASSERT_FALSE(plan.shaft.empty());
    EXPECT_EQ(plan.shaft.back().y, 8);
    for (const NestCell& s : plan.shaft) ASSERT_LE(std::abs(s.x - c), 3);
    for (const NestCell& w : plan.writes) {
      ASSERT_LE(std::abs(w.x - c), 12);
      ASSERT_GE(w.y, 8);
      ASSERT_LE(w.y, 41);
    }
    // These two limits also keep the index into seen_galleries within its five entries.
    ASSERT_GE(plan.galleries_attempted, 2);
    ASSERT_LE(plan.galleries_attempted, 4);
    ++seen_galleries[plan.galleries_attempted];
    // An attempted gallery may come to nothing, so there can be fewer depths than attempts.
    ASSERT_LE(plan.gallery_depths.size(), static_cast<size_t>(plan.galleries_attempted));
    for (size_t a = 0; a < plan.gallery_depths.size(); ++a) {
      ASSERT_GE(plan.gallery_depths[a], 26);
      ASSERT_LE(plan.gallery_depths[a], 38);
      for (size_t b = 0; b < a; ++b) {
        ASSERT_GE(std::abs(plan.gallery_depths[a] - plan.gallery_depths[b]), 3);
      }
    }
  }
  for (int n = 2; n <= 4; ++n) EXPECT_GT(seen_galleries[n], 0) << n;
}

TEST(StarterNest, ChamberShaftAndShallowNests) {
  const StarterNestPlan plan = plan_starter_nest(100, 40, 5);
  // The chamber's nine writes come first, row by row: i = 5 is (101, 40), the right end of the
  // middle row.
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(plan.writes[i].material, TileMaterial::Chamber);
    EXPECT_EQ(plan.writes[i].x, 99 + i % 3);
    EXPECT_EQ(plan.writes[i].y, 39 + i / 3);
  }
  EXPECT_EQ(plan.shaft.front().x, 101);
  EXPECT_EQ(plan.shaft.front().y, 38);

  const StarterNestPlan shallow = plan_starter_nest(100, 20, 5);
  EXPECT_EQ(shallow.galleries_attempted, 0);
  EXPECT_TRUE(shallow.gallery_cells.empty());
  for (const NestCell& s : shallow.shaft) EXPECT_EQ(s.x, 101);  // too shallow to wander
  EXPECT_EQ(shallow.shaft.back().y, 8);
}

// A coordinate of 65535 is the largest a uint16_t holds, so the neighbouring column or row no
// longer fits the type.
TEST(StarterNest, CarvingNeverWritesOutsideTheGrid) {
  const struct {
    uint16_t x, y;
  } sites[] = {{0, 0}, {0, 40}, {553, 311}, {552, 40}, {65535, 40}, {40, 65535}, {65535, 65535}};
  for (const auto& s : sites) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    // The 64 extra tiles lie just past the span handed over, so a write running off its end turns
    // up there.
    std::vector<TileMaterial> tiles(GRID_CELLS + 64, TileMaterial::Stone);
    carve_starter_nest(std::span(tiles).first(GRID_CELLS), s.x, s.y, 1);
    for (size_t i = GRID_CELLS; i < tiles.size(); ++i) ASSERT_EQ(tiles[i], TileMaterial::Stone);
    std::vector<TileMaterial> short_list(1000, TileMaterial::Stone);
    carve_starter_nest(short_list, s.x, s.y, 1);
  }
}

TEST(StarterNest, CarveWritesThePlan) {
  std::vector<TileMaterial> tiles(GRID_CELLS, TileMaterial::Stone);
  carve_starter_nest(tiles, 300, 40, 77);
  std::vector<TileMaterial> expected(GRID_CELLS, TileMaterial::Stone);
  // Writes are applied in list order, so where two name the same tile the later one stands.
  for (const NestCell& w : plan_starter_nest(300, 40, 77).writes) {
    expected[tile_index(static_cast<uint32_t>(w.x), static_cast<uint32_t>(w.y))] = w.material;
  }
  EXPECT_EQ(tiles, expected);
  EXPECT_EQ(tiles[tile_index(300, 40)], TileMaterial::Chamber);
  EXPECT_TRUE(is_open(tiles[tile_index(301, 8)]) || is_open(tiles[tile_index(300, 8)]) ||
              is_open(tiles[tile_index(302, 8)]));
}

}  // namespace
}  // namespace velmora::sim
