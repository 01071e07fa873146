#include "ground/surplus_relief.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_grid.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;
using test::TestGrid;

// A one-tile-high tunnel from (10, 40) to (20, 40) in stone; no flood list, so every tile is dry.
struct SurplusScene {
  SurplusScene() : grid(M::Stone) { grid.rect(10, 40, 20, 40, M::Tunnel); }
  ReliefGround ground() const { return {grid.tiles(), {}, 554, 312}; }

  TestGrid grid;
  ReliefScratch scratch;
};

std::vector<TilePos> tiles_at(uint16_t x, size_t n) {
  return std::vector<TilePos>(n, TilePos{x, 40});
}

TEST(MoveSurplus, TheRuleDecidesWhichItemsOfACrowdedTileMove) {
  // Six items on (15, 40) and three on (14, 40).
  const TilePos h{15, 40}, l{14, 40}, r{16, 40}, ll{13, 40};
  const struct {
    const char* name;
    SurplusKeeps keeps;
    std::vector<TilePos> expected;
  } cases[] = {
      // The first four met keep the tile and the other two go left, where they count before the
      // three lying there are met: the last of those is the fifth and moves on.
      {"first met", SurplusKeeps::FirstMet, {h, h, h, h, l, l, l, l, ll}},
      // Everything is counted first: the left tile has room for one, so the first item takes it
      // and the second goes right; the last four of the six and the three on the left stay.
      {"last met", SurplusKeeps::LastMet, {l, r, h, h, h, h, l, l, l}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SurplusScene s;
    std::vector<TilePos> tiles = tiles_at(15, 6);
    tiles.insert(tiles.end(), 3, l);
    move_surplus(s.ground(), SurplusRule{4, c.keeps}, s.scratch,
                 [&](auto&& visit) { visit(TileCrowd{tiles}); });
    EXPECT_EQ(tiles, c.expected);
  }
}

TEST(MoveSurplus, ASearchFromAFilledTileFindsTheNextTileWithRoom) {
  // Ten on (15, 40): the surplus fills the left tile first, then the right one.
  SurplusScene s;
  std::vector<TilePos> tiles = tiles_at(15, 10);
  move_surplus(s.ground(), SurplusRule{4, SurplusKeeps::FirstMet}, s.scratch,
               [&](auto&& visit) { visit(TileCrowd{tiles}); });
  const TilePos h{15, 40}, l{14, 40}, r{16, 40};
  EXPECT_EQ(tiles, (std::vector<TilePos>{h, h, h, h, l, l, l, l, r, r}));
}

TEST(MoveSurplus, CrowdsShareOneCountAndTheTablesAreLeftZero) {
  for (const SurplusKeeps keeps : {SurplusKeeps::FirstMet, SurplusKeeps::LastMet}) {
    SCOPED_TRACE(keeps == SurplusKeeps::FirstMet ? "first met" : "last met");
    SurplusScene s;
    // Five on (15, 40) in the first crowd, four on (14, 40) in the second. Counted apart, the
    // fifth would join the four on the left tile; counted together it cannot.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      std::vector<TilePos> first = tiles_at(15, 5), second = tiles_at(14, 4);
      move_surplus(s.ground(), SurplusRule{4, keeps}, s.scratch, [&](auto&& visit) {
        visit(TileCrowd{first});
        visit(TileCrowd{second});
      });
      size_t on_left = 0, on_here = 0;
      for (const auto& list : {first, second}) {
        for (const TilePos t : list) {
          on_left += t == TilePos{14, 40} ? 1u : 0u;
          on_here += t == TilePos{15, 40} ? 1u : 0u;
        }
      }
      EXPECT_EQ(on_here, 4u);
      EXPECT_EQ(on_left, 4u);
      // The second round on the same scratch finds nothing left over from the first.
    }
  }
}

TEST(MoveSurplus, MovedAntsStandAtTheCentreWithNoWalkBehindThem) {
  SurplusScene s;
  const Vec2f here = tile_centre(15, 40);
  std::vector<Vec2f> position(5, Vec2f{here.x + 1.0f, here.y});
  std::vector<Vec2f> previous(5, Vec2f{here.x - 9.0f, here.y});
  move_surplus(s.ground(), SurplusRule{4, SurplusKeeps::FirstMet}, s.scratch, [&](auto&& visit) {
    visit(PositionCrowd{position, previous});
  });
  EXPECT_EQ(position[3], (Vec2f{here.x + 1.0f, here.y}));
  EXPECT_EQ(position[4], tile_centre(14, 40));
  EXPECT_EQ(previous[4], tile_centre(14, 40));
}

}  // namespace
}  // namespace velmora::sim
