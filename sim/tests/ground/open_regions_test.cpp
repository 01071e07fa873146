#include "ground/open_regions.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_grid.h"

namespace velmora::sim {
namespace {

using M = TileMaterial;
using test::TestGrid;

TEST(OpenRegions, SkyAloneIsOneRegionKindFromItsItems) {
  TestGrid g(M::Stone);
  g.rows(0, 7, M::Air);
  const std::vector<TilePos> none;
  const std::vector<TilePos> food = {{30, 7}};
  auto regions = label_open_regions(g.tiles(), none, none, none);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].kind, RegionKind::Empty);
  EXPECT_EQ(regions[0].tiles.size(), size_t{8} * MAP_WIDTH);
  regions = label_open_regions(g.tiles(), none, food, none);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].kind, RegionKind::Food);
}

TEST(OpenRegions, KeptRegionsAndTheirKinds) {
  TestGrid g(M::Stone);
  g.rows(0, 7, M::Air);
  g.rect(10, 40, 12, 42, M::Chamber);                        // 3 x 3 with brood
  g.rect(30, 40, 32, 42, M::Chamber);                        // 3 x 3 with food and a corpse
  g.rect(50, 40, 52, 42, M::Tunnel);                         // 3 x 3 with a corpse only
  g.rect(70, 40, 81, 41, M::Tunnel);                         // 24 tiles but only 2 rows high
  g.rect(90, 40, 92, 42, M::Chamber).set(92, 42, M::Stone);  // 8 tiles, 3 x 3 across
  g.rect(100, 40, 100, 50, M::Tunnel);                       // a shaft one tile wide
  const std::vector<TilePos> brood = {{11, 41}, {500, 300}};
  const std::vector<TilePos> food = {{30, 40}, {11, 42}};
  const std::vector<TilePos> corpses = {{31, 41}, {52, 42}, {600, 0}};
  const auto regions = label_open_regions(g.tiles(), brood, food, corpses);
  ASSERT_EQ(regions.size(), 4u);
  const RegionKind kinds[] = {RegionKind::Empty, RegionKind::Brood, RegionKind::Food,
                              RegionKind::Corpse};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(regions[i].kind, kinds[i]);
  }
  EXPECT_EQ(regions[1].tiles.front(), (TilePos{10, 40}));
  EXPECT_EQ(regions[2].tiles.front(), (TilePos{30, 40}));

  OpenRegionScratch scratch;
  EXPECT_EQ(count_open_regions(g.tiles(), scratch), 4u);
  EXPECT_EQ(count_open_regions(g.tiles(), scratch), 4u);  // scratch reused
}

TEST(OpenRegions, TilesInDepthFirstOrder) {
  // The most recently found neighbour is followed first, so a 3 x 3 chamber is walked as a
  // serpentine from its top-left tile.
  TestGrid g(M::Stone);
  g.rect(10, 40, 12, 42, M::Chamber);
  const auto regions = label_open_regions(g.tiles(), {}, {}, {});
  ASSERT_EQ(regions.size(), 1u);
  const std::vector<TilePos> expected = {{10, 40}, {11, 40}, {12, 40}, {12, 41}, {11, 41},
                                         {10, 41}, {10, 42}, {11, 42}, {12, 42}};
  EXPECT_EQ(regions[0].tiles, expected);
}

TEST(OpenRegions, CountWalksTheGridAgainOnlyWhenATileChanged) {
  TestGrid g(M::Stone);
  g.rows(0, 7, M::Air);
  g.rect(10, 40, 12, 42, M::Chamber);
  OpenRegionScratch scratch;
  EXPECT_EQ(count_open_regions(g.tiles(), scratch), 2u);
  EXPECT_EQ(count_open_regions(g.tiles(), scratch), 2u);
  EXPECT_EQ(scratch.walks, 1u);
  g.set(11, 41, M::Stone);  // the chamber drops below nine tiles
  EXPECT_EQ(count_open_regions(g.tiles(), scratch), 1u);
  EXPECT_EQ(scratch.walks, 2u);
  g.set(11, 41, M::Chamber);
  EXPECT_EQ(count_open_regions(g.tiles(), scratch), 2u);
  EXPECT_EQ(scratch.walks, 3u);
}

TEST(OpenRegions, CountByTheMaskWalksAgainOnlyWhenItsGenerationMoved) {
  TestGrid g(M::Stone);
  g.rows(0, 7, M::Air);
  g.rect(10, 40, 12, 42, M::Chamber);
  GroundMask mask;
  OpenRegionScratch scratch;
  // A mask never synced knows nothing of the tiles: the count compares them instead.
  EXPECT_EQ(count_open_regions(g.tiles(), mask, scratch), 2u);
  EXPECT_EQ(scratch.walks, 1u);
  mask.sync(g.tiles());
  EXPECT_EQ(count_open_regions(g.tiles(), mask, scratch), 2u);
  EXPECT_EQ(count_open_regions(g.tiles(), mask, scratch), 2u);
  EXPECT_EQ(scratch.walks, 2u);
  mask.set_tile(g.cells, tile_index(11, 41), M::Stone);
  EXPECT_EQ(count_open_regions(g.tiles(), mask, scratch), 1u);
  EXPECT_EQ(scratch.walks, 3u);
  // Back to the tiles of an earlier count by a write behind the mask: the comparing form must
  // not take the mask's count for that of the copy it kept from before.
  g.set(11, 41, M::Chamber);
  EXPECT_EQ(count_open_regions(g.tiles(), scratch), 2u);
  EXPECT_EQ(scratch.walks, 4u);
  mask.sync(g.tiles());
  EXPECT_EQ(count_open_regions(g.tiles(), mask, scratch), 2u);
  EXPECT_EQ(scratch.walks, 5u);
}

TEST(OpenRegions, NoOpenTilesNoRegions) {
  TestGrid g(M::Clay);
  OpenRegionScratch scratch;
  EXPECT_TRUE(label_open_regions(g.tiles(), {}, {}, {}).empty());
  EXPECT_EQ(count_open_regions(g.tiles(), scratch), 0u);
  EXPECT_EQ(count_open_regions({}, scratch), 0u);
}

}  // namespace
}  // namespace velmora::sim
