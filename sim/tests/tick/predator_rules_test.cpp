#include "tick/predator_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "support/test_grid.h"

namespace velmora::sim {
namespace {

// Open ground everywhere except a solid tile under row 7 of the given columns, so exactly those
// columns have a surface row (7).
std::vector<TileMaterial> surface_only_at(const std::vector<uint32_t>& columns) {
  test::TestGrid grid(TileMaterial::Air);
  for (const uint32_t x : columns) grid.set(x, 8, TileMaterial::Topsoil);
  return grid.cells;
}

TEST(PredatorRules, TheLandingIsTheNearestColumnWithASurfaceInsideTheLiveMap) {
  const struct {
    const char* what;
    std::vector<uint32_t> surfaces;
    uint32_t aimed;
    uint32_t width;
    std::optional<uint16_t> lands;
  } cases[] = {
      {"the aimed column", {10, 11, 9}, 10, 277, 10},
      {"left before right at the same distance", {11, 9}, 10, 277, 9},
      {"the nearer right before the farther left", {11, 7}, 10, 277, 11},
      {"at the left edge only rightwards", {3}, 0, 277, 3},
      {"a surface past the live width is not used", {277, 270}, 276, 277, 270},
      {"none within the live width", {277, 300}, 276, 277, std::nullopt},
      {"no live map", {0}, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TileMaterial> tiles = surface_only_at(c.surfaces);
    const std::optional<TilePos> got = predator_landing(tiles, c.aimed, c.width);
    if (!c.lands) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->x, *c.lands);
    EXPECT_EQ(got->y, 7);
  }
}

// Predators see an ant's row as the low 16 bits of its truncated tile row, in both passes.
TEST(PredatorRules, WhichAntsAreOutOnTheSurface) {
  const struct {
    const char* what;
    float y;  // eighths of a tile
    bool out;
  } cases[] = {
      {"row 0", 0.0f, true},
      {"the last exposed row", 7.0f * 8.0f + 7.9f, true},
      {"the first row below", 8.0f * 8.0f, false},
      {"a negative position counts as row 0", -100.0f, true},
      {"NaN counts as row 0", std::nanf(""), true},
      {"row 65,536 wraps to row 0", 65'536.0f * 8.0f, true},
      {"row 65,544 wraps to row 8", 65'544.0f * 8.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_out_on_surface(Vec2f{100.0f, c.y}), c.out);
  }
}

}  // namespace
}  // namespace velmora::sim
