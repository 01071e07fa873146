#include "ground/surplus_relief.h"

#include <gtest/gtest.h>

#include <vector>

#include "long_tests.h"
#include "support/crowding_reference.h"
#include "support/rough_ground.h"
#include "support/stacked_tables.h"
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

// The rows split over three crowds handed over in turn (brood, ants, brood again), so that each
// crowd's moves count for the ones after it. An ant stands off its tile's centre, with a walk
// behind it.
struct MixedRows {
  explicit MixedRows(const std::vector<TilePos>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const TilePos t = rows[i];
      switch (i % 3) {
        case 0:
          first.push_back(t);
          break;
        case 1: {
          const Vec2f c = tile_centre(t.x, t.y);
          position.push_back({c.x + 1.5f, c.y - 2.0f});
          previous.push_back({c.x - 3.0f, c.y});
          break;
        }
        default:
          last.push_back(t);
          break;
      }
    }
  }
  template <typename Visit>
  void visit_all(Visit& visit) {
    visit(TileCrowd{first});
    visit(PositionCrowd{position, previous});
    visit(TileCrowd{last});
  }
  friend bool operator==(const MixedRows&, const MixedRows&) = default;

  std::vector<TilePos> first, last;
  std::vector<Vec2f> position, previous;
};

TEST(MoveSurplus, StackedTablesMoveAsTheReferenceMovesThem) {
  const size_t rows = velmora::test::long_test_size<size_t>(6'000, 600);
  const SurplusRule rules[] = {{4, SurplusKeeps::FirstMet},
                               {8, SurplusKeeps::LastMet},
                               {8, SurplusKeeps::FirstMet},
                               {4, SurplusKeeps::LastMet}};
  // One scratch for every pass, as the tick keeps one: each pass leaves it as it found it.
  ReliefScratch scratch;
  reference::ReferenceScratch reference_scratch;
  for (const test::StackScene& scene : test::stack_scenes()) {
    SCOPED_TRACE(scene.what);
    test::RoughGround rough(11, 45, 20);
    if (scene.carve) scene.carve(rough.grid);
    const std::vector<TilePos> table = scene.rows(rows);
    for (const bool with_flood : {false, true}) {
      const ReliefGround ground{
          rough.grid.tiles(),
          with_flood ? std::span<const uint8_t>(rough.flood) : std::span<const uint8_t>(),
          scene.map_width, scene.map_height};
      for (const SurplusRule rule : rules) {
        SCOPED_TRACE(testing::Message() << "room " << rule.room << ", "
                                        << (rule.keeps == SurplusKeeps::FirstMet ? "first" : "last")
                                        << " met, " << (with_flood ? "with" : "no") << " flood");
        MixedRows expected(table), actual(table);
        reference::move_surplus_reference(ground, rule, reference_scratch,
                                          [&](auto&& visit) { expected.visit_all(visit); });
        move_surplus(ground, rule, scratch, [&](auto&& visit) { actual.visit_all(visit); });
        ASSERT_EQ(actual.first, expected.first);
        ASSERT_EQ(actual.position, expected.position);
        ASSERT_EQ(actual.previous, expected.previous);
        ASSERT_EQ(actual.last, expected.last);
        // Some row moved, or the scene shows nothing.
        EXPECT_NE(actual, MixedRows(table));
      }
    }
  }
}

}  // namespace
}  // namespace velmora::sim
