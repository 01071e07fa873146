/*
 * Checks the rules that tell open from solid materials, where an ant can stand, which steps lead
 * on from a tile, and how tiles and positions convert. The scenes come from MaterialGrid, which
 * fills a grid with one material and sets single tiles on top, except where a shorter list is
 * wanted. A larger y lies further down, so the tile above (5,9) is (5,8).
 */
#include "core/tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::sim {
namespace {

using M = TileMaterial;

// A whole grid of one material, with single tiles set on top.
struct MaterialGrid {
  explicit MaterialGrid(M fill) : cells(GRID_CELLS, fill) {}
  // Returns the grid itself so that calls can be chained. The vector access is unchecked, so x and
  // y must lie on the grid.
  MaterialGrid& set(uint32_t x, uint32_t y, M m) {
    cells[tile_index(x, y)] = m;
    return *this;
  }
  MaterialGrid& row(uint32_t y, M m) {
    for (uint32_t x = 0; x < MAP_WIDTH; ++x) set(x, y, m);
    return *this;
  }
  Tiles tiles() const { return cells; }
  std::vector<TileMaterial> cells;
};

// Iterators are not tiles, so the braces pick the vector's range constructor; the copy can be
// compared with a whole expected list.
std::vector<TilePos> to_vector(const auto& list) { return {list.begin(), list.end()}; }

TEST(MaterialSets, MasksMatchTheSets) {
  for (uint8_t v = 0; v < enum_count<TileMaterial>; ++v) {
    const auto m = static_cast<M>(v);
    SCOPED_TRACE(fmt_name(m));
    // Open and solid split the named materials between them, so Water counts as solid.
    const bool open = m == M::Air || m == M::Tunnel || m == M::Chamber;
    EXPECT_EQ(is_open(m), open);
    EXPECT_EQ(is_solid(m), !open);
    EXPECT_EQ(is_soil(m), v >= 1 && v <= 6);
  }
  // A byte beyond the enumeration belongs to neither set, so "not open" does not imply "solid".
  EXPECT_FALSE(is_open(static_cast<M>(200)));
  EXPECT_FALSE(is_solid(static_cast<M>(200)));
}

TEST(StandingPredicates, EdgeCases) {
  MaterialGrid g(M::Air);
  g.row(10, M::Grass);
  g.set(20, 3, M::Water);
  const struct {
    const char* what;
    uint32_t x, y;
    // Clinging wants an open tile touching a solid one; standable also admits the tile above such
    // a tile. With grass on row 10, row 9 clings, row 8 is only standable and row 7 is neither.
    bool clinging, standable;
  } cases[] = {
      {"directly above grass", 5, 9, true, true},
      {"one above: steps down to the clinging tile", 5, 8, false, true},
      {"two above: out of reach", 5, 7, false, false},
      {"grass itself is not open", 5, 10, false, false},
      {"row 0: the grid edge is never solid", 5, 0, false, false},
      {"beside water", 21, 3, true, true},
      {"outside the grid", MAP_WIDTH, 5, false, false},
      {"below the grid", 5, MAP_HEIGHT, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_clinging_standable(g.tiles(), c.x, c.y), c.clinging);
    EXPECT_EQ(is_standable(g.tiles(), c.x, c.y), c.standable);
  }
}

TEST(StandingPredicates, ShortTileListReadsAsOutsideTheGrid) {
  // Two rows only, air over stone: row 2 is missing from the list, so it must read as outside.
  std::vector<TileMaterial> few(MAP_WIDTH * 2, M::Air);
  for (uint32_t x = 0; x < MAP_WIDTH; ++x) few[tile_index(x, 1)] = M::Stone;
  EXPECT_TRUE(is_clinging_standable(few, 3, 0));
  EXPECT_FALSE(is_standable(few, 3, 2));
  EXPECT_TRUE(walkable_neighbours(few, 3, 2).empty());
  EXPECT_EQ(surface_row(few, 3), 0);
  const std::vector<TileMaterial> one_row(MAP_WIDTH, M::Air);
  EXPECT_EQ(surface_row(one_row, 3), std::nullopt);
}

TEST(WalkableNeighbours, OrderIsOrthogonalThenDiagonal) {
  // A tunnel cross cut into stone: every neighbour is open and clinging.
  MaterialGrid g(M::Stone);
  for (uint32_t y = 4; y <= 6; ++y)
    for (uint32_t x = 4; x <= 6; ++x) g.set(x, y, M::Tunnel);
  // Down, up, left, right, then down-right, down-left, up-right, up-left.
  const std::vector<TilePos> want = {{5, 6}, {5, 4}, {4, 5}, {6, 5},
                                     {6, 6}, {4, 6}, {6, 4}, {4, 4}};
  // All side tiles are open tunnel here, so no diagonal passes; cut the sides back to stone
  // one by one to open each diagonal through a single wall.
  EXPECT_EQ(to_vector(walkable_neighbours(g.tiles(), 5, 5)),
            (std::vector<TilePos>(want.begin(), want.begin() + 4)));
  // Each diagonal now has one solid side, above or below, and one open side, left or right. One is
  // enough when leaving a tunnel.
  g.set(5, 6, M::Stone).set(5, 4, M::Stone);
  EXPECT_EQ(to_vector(walkable_neighbours(g.tiles(), 5, 5)),
            (std::vector<TilePos>{{4, 5}, {6, 5}, {6, 6}, {4, 6}, {6, 4}, {4, 4}}));
}

TEST(WalkableNeighbours, DiagonalCornerRule) {
  // Origin (5,5), diagonal target down-right (6,6); side tiles right (6,5) and down (5,6).
  const struct {
    const char* what;
    // The solid side tiles decide: both are needed between air tiles, one when the origin or the
    // target is a tunnel or chamber. A solid origin such as Grass does not lower the need.
    M origin, target, right, down;
    bool walkable;
  } cases[] = {
      {"air, one side solid", M::Air, M::Air, M::Air, M::Stone, false},
      {"air, both sides solid", M::Air, M::Air, M::Stone, M::Stone, true},
      {"from a tunnel, one side solid", M::Tunnel, M::Air, M::Air, M::Stone, true},
      {"into a chamber, one side solid", M::Air, M::Chamber, M::Stone, M::Air, true},
      {"tunnel to tunnel, both sides open", M::Tunnel, M::Tunnel, M::Air, M::Air, false},
      {"from solid ground, one side solid", M::Grass, M::Air, M::Air, M::Stone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MaterialGrid g(M::Air);
    g.set(5, 5, c.origin).set(6, 6, c.target).set(6, 5, c.right).set(5, 6, c.down);
    g.set(6, 7, M::Stone);  // the target clings to the floor below it
    const auto n = to_vector(walkable_neighbours(g.tiles(), 5, 5));
    // Only the diagonal is looked up, because the straight neighbours change with the side tiles
    // of each case.
    EXPECT_EQ(std::find(n.begin(), n.end(), TilePos{6, 6}) != n.end(), c.walkable);
  }
}

TEST(WalkableNeighbours, StepsAlongTheGridEdge) {
  // (0,1) is a tunnel with stone below; its down-left and up-left sides lie off the grid.
  MaterialGrid g(M::Air);
  g.row(2, M::Stone);
  g.set(0, 1, M::Tunnel).set(1, 0, M::Stone);
  // Up to (0,0) clings to the stone at (1,0); right to (1,1) stands on row 2.
  const auto n = to_vector(walkable_neighbours(g.tiles(), 0, 1));
  EXPECT_EQ(n, (std::vector<TilePos>{{0, 0}, {1, 1}}));
  // From (1,1) up-left into (0,0), both air: one side is the tunnel (0,1), which is no wall.
  const auto m = to_vector(walkable_neighbours(g.tiles(), 1, 1));
  EXPECT_EQ(std::find(m.begin(), m.end(), TilePos{0, 0}), m.end());
  EXPECT_TRUE(walkable_neighbours(g.tiles(), MAP_WIDTH, 0).empty());
}

TEST(SurfaceRow, Cases) {
  const struct {
    const char* what;
    int solid_row;  // -1: none
    bool row0_solid;
    // The scan covers rows 1 to 23 and gives the row above the first solid tile, so 9 gives 8; row
    // 24 is already too deep.
    std::optional<uint16_t> want;
  } cases[] = {
      {"rows 1..23 open", -1, false, std::nullopt},
      {"row 1 solid", 1, false, 0},
      {"first solid at 9", 9, false, 8},
      {"row 0 solid is never examined", 9, true, 8},
      {"solid only below the band", 24, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MaterialGrid g(M::Air);
    if (c.solid_row >= 0) g.set(7, static_cast<uint32_t>(c.solid_row), M::Grass);
    if (c.row0_solid) g.set(7, 0, M::Stone);
    EXPECT_EQ(surface_row(g.tiles(), 7), c.want);
  }
  EXPECT_EQ(surface_row(MaterialGrid(M::Stone).tiles(), MAP_WIDTH), std::nullopt);
}

TEST(TilesInWindow, ClippedRowByRow) {
  const auto corner = to_vector(tiles_in_window(0, 0, 554, 312));
  // The window reaches four tiles each way, 9 * 9 = 81 when unclipped. At the corner 0 to 4 remain
  // on both axes, which makes 5 * 5 = 25, listed row by row.
  ASSERT_EQ(corner.size(), 25u);
  EXPECT_EQ(corner.front(), (TilePos{0, 0}));
  EXPECT_EQ(corner[1], (TilePos{1, 0}));
  EXPECT_EQ(corner[5], (TilePos{0, 1}));
  EXPECT_EQ(corner.back(), (TilePos{4, 4}));

  EXPECT_EQ(tiles_in_window(100, 100, 554, 312).size(), 81u);
  const auto far = to_vector(tiles_in_window(276, 155, 277, 156));
  ASSERT_EQ(far.size(), 25u);
  EXPECT_EQ(far.front(), (TilePos{272, 151}));
  EXPECT_EQ(far.back(), (TilePos{276, 155}));
  EXPECT_TRUE(tiles_in_window(0, 0, 0, 312).empty());
  EXPECT_TRUE(tiles_in_window(0, 0, 554, 0).empty());
  EXPECT_TRUE(tiles_in_window(300, 10, 277, 156).empty());  // beyond the live map
  EXPECT_EQ(tiles_in_window(0, 0, 1, 1).size(), 1u);
}

TEST(OpenTilesInRect, YieldsEachCentreFourTimesSkippingTheExcluded) {
  MaterialGrid g(M::Stone);
  g.set(3, 0, M::Air).set(7, 0, M::Tunnel).set(1, 311, M::Chamber);
  OpenTilesInRect it(0, 312, TilePos{7, 0});
  std::vector<Vec2f> got;
  while (auto p = it.open_tiles_in_rect_next(g.tiles())) got.push_back(*p);
  // Two open tiles are left, with four results each. A tile is 8 units wide and the position is
  // its centre: 3 * 8 + 4 = 28 and 311 * 8 + 4 = 2492.
  ASSERT_EQ(got.size(), 8u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], (Vec2f{28.0f, 4.0f}));
  for (size_t i = 4; i < 8; ++i) EXPECT_EQ(got[i], (Vec2f{12.0f, 2492.0f}));
  OpenTilesInRect none(5, 5, std::nullopt);
  EXPECT_EQ(none.open_tiles_in_rect_next(g.tiles()), std::nullopt);
}

TEST(TileOf, SaturatesAndTruncates) {
  EXPECT_EQ(tile_of({-3.0f, 20.0f}), (TilePos{0, 2}));
  // NaN becomes 0 and a huge value the largest 16-bit number, so a result can still lie off the
  // grid.
  EXPECT_EQ(tile_of({NAN, 1e30f}), (TilePos{0, 65535}));
  EXPECT_EQ(tile_of(tile_centre(553, 311)), (TilePos{553, 311}));
}

}  // namespace
}  // namespace velmora::sim
